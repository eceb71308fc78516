#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Bytes of a password or a key that are wiped (OPENSSL_cleanse) when they go. Move-only and never
// shared with another QByteArray, so that no copy outlives the wipe unseen. Any thread; one
// object belongs to one thread at a time.
class ISSecretBytes
{
public:
    ISSecretBytes() = default;
    // `size` zero bytes.
    explicit ISSecretBytes(qsizetype size);
    // A copy of the bytes.
    explicit ISSecretBytes(QByteArrayView bytes);
    // The text's UTF-8 bytes, converted straight into a buffer of their own.
    static ISSecretBytes fromText(const QString &text);
    ~ISSecretBytes();
    ISSecretBytes(ISSecretBytes &&other) noexcept;
    ISSecretBytes &operator=(ISSecretBytes &&other) noexcept;
    ISSecretBytes(const ISSecretBytes &) = delete;
    ISSecretBytes &operator=(const ISSecretBytes &) = delete;

    qsizetype size() const { return m_bytes.size(); }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    unsigned char *data() { return reinterpret_cast<unsigned char *>(m_bytes.data()); }
    const unsigned char *constData() const
    {
        return reinterpret_cast<const unsigned char *>(m_bytes.constData());
    }
    QByteArrayView view() const { return m_bytes; }
    // For calls that take a QByteArray; the caller must not keep a copy.
    const QByteArray &bytes() const { return m_bytes; }
    ISSecretBytes copy() const { return ISSecretBytes(view()); }

    // Compares in a time that does not depend on where the bytes differ.
    bool equals(QByteArrayView other) const;

    // Wipes the bytes of a buffer that is not shared, and empties it. A shared buffer is only
    // emptied: writing would copy it first.
    static void wipe(QByteArray &bytes);
    static void wipe(QString &text);

private:
    QByteArray m_bytes;
};
