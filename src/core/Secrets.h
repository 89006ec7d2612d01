#pragma once
// Where the settings keep passwords and keys: the desktop keyring through
// qtkeychain, or an in-memory store in tests. Values never reach the log.
#include <QHash>
#include <QString>

namespace secrets {

enum class ReadResult { Found, NotFound, Unavailable };

class Store {
public:
    virtual ~Store() = default;
    virtual ReadResult read(const QString& key, QString& value) = 0;
    // Stores the value (an empty value removes the entry); false when no
    // keyring took it.
    virtual bool write(const QString& key, const QString& value) = 0;
};

// A store in memory; `available` false behaves like a system without keyring.
class MemoryStore final : public Store {
public:
    QHash<QString, QString> values;
    bool available = true;

    ReadResult read(const QString& key, QString& value) override;
    bool write(const QString& key, const QString& value) override;
};

// The store in use: the desktop keyring unless another was installed.
Store& store();
// Installs a store (nullptr restores the keyring) and returns the one it
// replaces (nullptr for the keyring). The caller keeps ownership.
Store* setStore(Store* store);

} // namespace secrets
