/*
 * Keeps secret bytes in an array of its own and overwrites them through wipe() on destruction and
 * before a move assignment replaces them.
 */
#include "vault/ISSecretBytes.h"

#include <openssl/crypto.h>

#include <utility>

ISSecretBytes::ISSecretBytes(qsizetype size) : m_bytes(size, '\0') {}

ISSecretBytes::ISSecretBytes(QByteArrayView bytes) : m_bytes(bytes.data(), bytes.size()) {}

ISSecretBytes ISSecretBytes::fromText(const QString &text)
{
    ISSecretBytes secret;
    // toUtf8() gives a buffer of its own, which this object takes over; nothing else refers to it.
    secret.m_bytes = text.toUtf8();
    return secret;
}

ISSecretBytes::~ISSecretBytes()
{
    wipe(m_bytes);
}

ISSecretBytes::ISSecretBytes(ISSecretBytes &&other) noexcept : m_bytes(std::move(other.m_bytes))
{
    other.m_bytes = QByteArray();
}

ISSecretBytes &ISSecretBytes::operator=(ISSecretBytes &&other) noexcept
{
    // Without this test, a self-assignment would wipe the very bytes it is meant to keep.
    if (this != &other) {
        wipe(m_bytes);
        m_bytes = std::move(other.m_bytes);
        other.m_bytes = QByteArray();
    }
    return *this;
}

bool ISSecretBytes::equals(QByteArrayView other) const
{
    // The sizes must match first, because CRYPTO_memcmp reads the same number of bytes from both
    // sides.
    return other.size() == m_bytes.size() &&
           CRYPTO_memcmp(m_bytes.constData(), other.data(), size_t(other.size())) == 0;
}

void ISSecretBytes::wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty() && bytes.isDetached())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    bytes = QByteArray();
}

void ISSecretBytes::wipe(QString &text)
{
    // size() counts QChars of two bytes each, so a text of 10 needs 20 bytes overwritten.
    if (!text.isEmpty() && text.isDetached())
        OPENSSL_cleanse(text.data(), size_t(text.size()) * sizeof(QChar));
    text = QString();
}
