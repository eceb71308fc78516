#include "vault/ISMediaCipher.h"

#include "platform/ISPrivateFiles.h"
#include "vault/ISCipher.h"
#include "vault/ISCipherStream.h"
#include "vault/ISMediaKey.h"
#include "vault/ISSecretBytes.h"

#include <QFile>
#include <QSaveFile>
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
                                 QString *error)
{
    // Only a regular file: a FIFO would keep the import waiting for ever.
    QFile source(plainPath);
    if (!ISPrivateFiles::openRegularForReading(source, error))
        return false;
    std::optional<ISCipherStream> stream = mediaStream(ISCipher::Encrypt);
    if (!stream) {
        if (error)
            *error = cipherError();
        return false;
    }
    // Not committed on any early return: the destructor then removes the temporary file.
    QSaveFile target(payloadPath);
    if (!ISPrivateFiles::openAtomically(target, error))
        return false;

    QByteArray chunk(kChunkLength, Qt::Uninitialized);
    const auto wipeChunk = qScopeGuard([&chunk] { ISSecretBytes::wipe(chunk); });
    QByteArray output;
    for (;;) {
        const qint64 length = source.read(chunk.data(), kChunkLength);
        if (length < 0) {
            if (error)
                *error = ISPrivateFiles::readError(plainPath, source.errorString());
            return false;
        }
        output.clear();
        const bool atEnd = length == 0;
        const bool ciphered =
            atEnd ? stream->finish(output)
                  : stream->update(QByteArrayView(chunk.constData(), length), output);
        if (!ciphered) {
            if (error)
                *error = qtTrId("IDS_MEDIA_CIPHER_FAILED");
            return false;
        }
        if (target.write(output) != output.size()) {
            if (error)
                *error = ISPrivateFiles::writeError(payloadPath, target.errorString());
            return false;
        }
        if (atEnd)
            break;
    }
    if (!target.commit()) {
        if (error)
            *error = ISPrivateFiles::writeError(payloadPath, target.errorString());
        return false;
    }
    return true;
}

bool ISMediaCipher::encipherDataToFile(const QByteArray &plain, const QString &path, QString *error)
{
    QByteArray buffer = plain;
    if (!encipher(buffer)) {
        if (error)
            *error = cipherError();
        return false;
    }
    return ISPrivateFiles::writeAtomically(path, buffer, error);
}

std::optional<QByteArray> ISMediaCipher::decipherFile(const QString &payloadPath)
{
    // The path comes from the catalogue: a FIFO there must not keep a reader waiting.
    QFile file(payloadPath);
    if (!ISPrivateFiles::openRegularForReading(file, nullptr))
        return std::nullopt;
    QByteArray buffer = file.readAll();
    if (file.error() != QFileDevice::NoError || !decipher(buffer))
        return std::nullopt;
    return buffer;
}
