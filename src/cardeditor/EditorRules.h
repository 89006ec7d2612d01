#pragma once
// Rules of the card layout editor that need no window: its default layout
// and sample contact, the font choice's colour and style words, the names
// its file dialogs suggest, and where a saved layout's picture goes.
#include <QColor>
#include <QString>

namespace editorrules {

// The editor's default layout: 67 of the 69 values (the satellite name's
// position is left alone).
void ApplyDefaultLayout();

// The editor's sample contact in the current contact values.
void SetSampleGlobals();

// The preview's fixed comment in test editing.
inline const QString kSampleComment = QStringLiteral("This is where your comment will be.");

// Lenient colour reading of the font choice: six hexadecimal digits with or
// without "#", or a colour name; anything else is white.
QColor ColorFromText(const QString& text);
// "#RRGGBB", upper-case digits.
QString HexFromColor(const QColor& color);
// Bold and italic from a style word as the font choice reads it (also
// "BOLDITALIC").
void PickerStyleFlags(const QString& style, bool& bold, bool& italic);
// The size the font choice starts from: the field's leading number, 18
// when below 1.
qint64 PickerSize(const QString& text);

// Save ICF's suggested name: the image field's text up to its first ".",
// "MyCard" when blank, then ".icf". A field holding a folder part (a read
// layout's picture in another folder) names no layout: then the layout
// file's own name, or without one the picture's bare name cut as above.
QString SuggestedLayoutName(const QString& imageField, const QString& layoutFile);
// Save Sample's suggested name: "Sample_" + the base as above
// ("SampleCard" when blank) + ".jpg".
QString SuggestedSampleName(const QString& imageField);

// What saving a layout into targetFolder does with the picture in use.
enum class PictureCopy {
    None,      // no picture, or it already lies in the target folder
    Copy,      // no file of that name there yet
    Identical, // a file of that name with the same bytes is there
    Conflict,  // a different file of that name is there: ask first
};
PictureCopy DecidePictureCopy(const QString& picturePath, const QString& targetFolder);
// The IMAGEFILE of a layout saved into targetFolder while no picture file is
// in use; a saved layout never names a picture that is not there. The image
// field's name when such a picture lies in that folder. Else, after a layout
// was read, that layout's own reference, unchanged. Else (the editor shows a
// background of its own) the field's bare file name, with the background to
// be written there under it, or no picture when that name is taken by
// something else. A blank field names no picture.
struct SavedPictureName {
    QString name;
    bool writeBackground = false;
};
SavedPictureName PictureNameWithoutFile(const QString& imageField, const QString& layoutReference,
                                        bool layoutRead, const QString& targetFolder);

// Whether two folders are one (canonical paths, exact case).
bool SameFolder(const QString& a, const QString& b);

} // namespace editorrules
