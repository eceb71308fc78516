#include "vault/ISMediaCipher.h"

#include "platform/ISPrivateFiles.h"
#include "vault/ISCipher.h"
#include "vault/ISCipherStream.h"
#include "vault/ISMediaKey.h"
#include "vault/ISSecretBytes.h"

#include <QFile>
#include <QScopeGuard>

namespace {
// Large photos go through the cipher in pieces of this size.
constexpr qint64 kChunkLength = qint64(1) << 20;

// A stream under the media key of the moment; none while the vault key is not at hand.
std::optional<ISCipherStream> mediaStream(int operation)
{
    const std::optional<ISSecretBytes> key = ISMediaKey::current();
    if (!key)
        return std::nullopt;
    return ISCipherStream::createWithKey(key->view(), operation);
}

// Why the cipher did not work: no key yet, or the cipher itself.
QString cipherError()
{
    return ISMediaKey::current() ? qtTrId("IDS_MEDIA_CIPHER_FAILED")
                                 : qtTrId("IDS_MEDIA_KEY_MISSING");
}

// The in-place cipher over the whole buffer under the media key.
bool run(QByteArray &buffer, int operation)
{
    std::optional<ISCipherStream> stream = mediaStream(operation);
    if (!stream)
        return false;
    QByteArray result;
    result.reserve(buffer.size() + 16);
    const bool ok = stream->update(buffer, result) && stream->finish(result);
    // The plain side is wiped wherever it is not handed back: the input of an encipher, the
    // output of a decipher that failed half-way.
    if (operation == ISCipher::Encrypt)
        ISSecretBytes::wipe(buffer);
    buffer = std::move(result);
    if (!ok)
        ISSecretBytes::wipe(buffer);
    return ok;
}

} // namespace

bool ISMediaCipher::encipher(QByteArray &buffer)
{
    return run(buffer, ISCipher::Encrypt);
}

bool ISMediaCipher::decipher(QByteArray &buffer)
{
    return run(buffer, ISCipher::Decrypt);
}

bool ISMediaCipher::encipherFile(const QString &plainPath, const QString &payloadPath,
                                 QString *error, QString *reason)
{
    const auto failed = [&](const QString &message, const QString &cause) {
        if (error)
            *error = message;
        if (reason)
            *reason = cause;
        return false;
    };
    // Only a regular file: a FIFO would keep the import waiting for ever.
    QFile source(plainPath);
    QString openError;
    QString openReason;
    if (!ISPrivateFiles::openRegularForReading(source, &openError, &openReason))
        return failed(openError, openReason);
    std::optional<ISCipherStream> stream = mediaStream(ISCipher::Encrypt);
    if (!stream)
        return failed(cipherError(), cipherError());
    // Not committed on any early return: the destructor then removes the temporary file.
    ISPrivateFiles::AtomicFile target(payloadPath);
    int errorNumber = 0;
    const auto writeFailed = [&] {
        const QString cause = ISPrivateFiles::errorText(errorNumber);
        return failed(ISPrivateFiles::writeError(payloadPath, cause), cause);
    };
    if (!target.open(&errorNumber))
        return writeFailed();

    QByteArray chunk(kChunkLength, Qt::Uninitialized);
    const auto wipeChunk = qScopeGuard([&chunk] { ISSecretBytes::wipe(chunk); });
    QByteArray output;
    for (;;) {
        const qint64 length =
            ISPrivateFiles::read(source, chunk.data(), kChunkLength, &errorNumber);
        if (length < 0) {
            const QString cause = ISPrivateFiles::errorText(errorNumber);
            return failed(ISPrivateFiles::readError(plainPath, cause), cause);
        }
        output.clear();
        const bool atEnd = length == 0;
        const bool ciphered =
            atEnd ? stream->finish(output)
                  : stream->update(QByteArrayView(chunk.constData(), length), output);
        if (!ciphered)
            return failed(qtTrId("IDS_MEDIA_CIPHER_FAILED"), qtTrId("IDS_MEDIA_CIPHER_FAILED"));
        if (!target.write(output, &errorNumber))
            return writeFailed();
        if (atEnd)
            break;
    }
    return target.commit(&errorNumber) || writeFailed();
}

bool ISMediaCipher::encipherDataToFile(const QByteArray &plain, const QString &path, QString *error,
                                       QString *reason)
{
    QByteArray buffer = plain;
    if (!encipher(buffer)) {
        if (error)
            *error = cipherError();
        if (reason)
            *reason = cipherError();
        return false;
    }
    int errorNumber = 0;
    if (ISPrivateFiles::writeAtomically(path, buffer, error, &errorNumber))
        return true;
    if (reason)
        *reason = ISPrivateFiles::errorText(errorNumber);
    return false;
}

std::optional<QByteArray> ISMediaCipher::decipherFile(const QString &payloadPath,
                                                      QString *readError)
{
    QString reason;
    // The path comes from the catalogue: a FIFO there must not keep a reader waiting.
    QFile file(payloadPath);
    if (ISPrivateFiles::openRegularForReading(file, nullptr, &reason)) {
        QByteArray buffer;
        int errorNumber = 0;
        if (!ISPrivateFiles::readAll(file, &buffer, &errorNumber))
            reason = ISPrivateFiles::errorText(errorNumber);
        else if (decipher(buffer))
            return buffer;
    }
    if (readError)
        *readError = reason;
    return std::nullopt;
}
