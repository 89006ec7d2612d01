#pragma once
// The logbooks' way to mark contacts: the upload letter and the QSL marks,
// through the contact-status operations, and one transaction around a batch
// of marks (250 marks take milliseconds in one, seconds autocommitted).
#include <QString>
#include <memory>

namespace dbwrite {
class Scope;
}

namespace logbooks {

void AddUploadFlag(qint64 priKey, const QString& letter);
void MarkQSL(qint64 priKey, bool sent, bool received);

// One write scope on the connection (when there is one): commit() keeps the
// marks, destruction without commit rolls back what it holds.
// Its marks are those of AddUploadFlag and MarkQSL, with their statements
// prepared once for the whole batch (preparing costs more than the change).
class MarkBatch {
public:
    MarkBatch();
    ~MarkBatch();
    void addUploadFlag(qint64 priKey, const QString& letter);
    void markQSL(qint64 priKey, bool sent, bool received);
    void commit();

private:
    struct Statements;
    std::unique_ptr<dbwrite::Scope> mScope;
    std::unique_ptr<Statements> mStatements;
    Statements& statements();
};

} // namespace logbooks
