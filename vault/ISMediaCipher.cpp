/*
 * Turns plain photo bytes into vault files and back. Both file writers hand writeFile a small
 * reader; it asks writerFormat() for the format, picks the key, ciphers chunk by chunk into an
 * atomic file and records the format in the caller's File only after the commit. Reading goes the
 * other way: decipherFile loads the whole file and checks that the key is at hand, then decipher
 * picks the sealed stream or the in-place cipher by the recorded format. That format must be kept
 * with the file, since nothing here detects it from the bytes.
 */
#include "vault/ISMediaCipher.h"

#include "platform/ISPrivateFiles.h"
#include "vault/ISCipher.h"
#include "vault/ISCipherStream.h"
#include "vault/ISSealedStream.h"
#include "vault/ISSecretBytes.h"
#include "vault/ISVaultConfig.h"

#include <QFile>
#include <QScopeGuard>

#include <cstring>

namespace {

// The key of the in-place cipher for a format that uses it.
std::optional<ISSecretBytes> cbcKey(int format)
{
    // Takes the configured text even while a vault key is installed: current() would then return
    // the vault key, and a file written under the text would not open with it.
    if (format == ISMediaCipher::ConfiguredKey) {
        QByteArray configured = ISCipherStream::keyBytes(ISVaultConfig::mediaKeyText());
        ISSecretBytes key(configured);
        ISSecretBytes::wipe(configured);
        return key;
    }
    return ISMediaKey::current();
}

// Why the cipher did not work: no key yet, or the cipher itself.
QString cipherError()
{
    return ISMediaKey::current() ? qtTrId("IDS_MEDIA_CIPHER_FAILED")
                                 : qtTrId("IDS_MEDIA_KEY_MISSING");
}

// The in-place cipher over the whole buffer.
bool runCbc(QByteArray &buffer, int format, int operation)
{
    const std::optional<ISSecretBytes> key = cbcKey(format);
    // Leaving here or at the next check keeps the buffer as it was; past them it is replaced,
    // whether or not the cipher succeeds.
    if (!key)
        return false;
    std::optional<ISCipherStream> stream = ISCipherStream::createWithKey(key->view(), operation);
    if (!stream)
        return false;
    QByteArray result;
    // Padding adds 1 to 16 bytes, so this holds the largest result: 100 bytes encipher to 112, and
    // 96 also to 112.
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

// Writes the plain bytes that `read` hands out, piece by piece, sealed or in the in-place
// cipher, into a file that is committed only whole.
template <typename Read>
bool writeFile(const QString &path, ISMediaCipher::File &file, QString *error, QString *reason,
               Read read)
{
    const auto failed = [&](const QString &message, const QString &cause) {
        if (error)
            *error = message;
        if (reason)
            *reason = cause;
        return false;
    };
    const std::optional<int> format = ISMediaCipher::writerFormat();
    // A missing format gives no key either, so the one check below covers both a locked vault and
    // a key that could not be derived.
    const std::optional<ISSecretBytes> key = !format ? std::nullopt
                                             : *format == ISMediaCipher::Sealed
                                                 ? ISMediaKey::subkey(file.purpose)
                                                 : cbcKey(*format);
    if (!key)
        return failed(cipherError(), cipherError());
    // create receives this buffer before the first chunk, and it is not cleared until after the
    // first write, so anything put there lands at the front of the file.
    QByteArray output;
    std::optional<ISSealedStream> sealed;
    std::optional<ISCipherStream> cbc;
    if (*format == ISMediaCipher::Sealed)
        sealed = ISSealedStream::create(key->view(), ISMediaCipher::binding(file), output);
    else
        cbc = ISCipherStream::createWithKey(key->view(), ISCipher::Encrypt);
    if (!sealed && !cbc)
        return failed(qtTrId("IDS_MEDIA_CIPHER_FAILED"), qtTrId("IDS_MEDIA_CIPHER_FAILED"));
    // Not committed on any early return: the destructor then removes the temporary file.
    ISPrivateFiles::AtomicFile target(path);
    // Shared by open, write and commit; writeFailed reads it by reference, so it reports the call
    // that has just failed.
    int errorNumber = 0;
    const auto writeFailed = [&] {
        const QString cause = ISPrivateFiles::errorText(errorNumber);
        return failed(ISPrivateFiles::writeError(path, cause), cause);
    };
    if (!target.open(&errorNumber))
        return writeFailed();

    // One chunk ahead, so the last one is known when it is sealed.
    QByteArray chunk(ISSealedStream::kChunkLength, Qt::Uninitialized);
    QByteArray next(ISSealedStream::kChunkLength, Qt::Uninitialized);
    qint64 length = read(chunk.data(), ISSealedStream::kChunkLength);
    // Covers each way out of the loop below, failures included; the swaps do not matter, as both
    // buffers are wiped.
    const auto wipeChunks = qScopeGuard([&chunk, &next] {
        ISSecretBytes::wipe(chunk);
        ISSecretBytes::wipe(next);
    });
    for (;;) {
        // The reader has already filled error and reason; going through failed() would overwrite
        // its message.
        if (length < 0)
            return false;
        // A short chunk is the end of the input, so no further read is made. A source of exactly
        // two chunks reads full, full, then 0, which marks the second as last; an empty source
        // gives one empty last piece, so the stream is still finished.
        const qint64 nextLength = length == ISSealedStream::kChunkLength
                                      ? read(next.data(), ISSealedStream::kChunkLength)
                                      : 0;
        if (nextLength < 0)
            return false;
        const bool last = nextLength == 0;
        const QByteArrayView piece(chunk.constData(), length);
        // The sealed stream must be told which chunk is last; the in-place cipher instead gets
        // finish() after its last update, which completes the padding.
        const bool ciphered = sealed ? sealed->push(piece, last, output)
                                     : cbc->update(piece, output) && (!last || cbc->finish(output));
        if (!ciphered)
            return failed(qtTrId("IDS_MEDIA_CIPHER_FAILED"), qtTrId("IDS_MEDIA_CIPHER_FAILED"));
        if (!target.write(output, &errorNumber))
            return writeFailed();
        output.clear();
        if (last)
            break;
        // Moves the chunk read ahead into place without copying its bytes and frees the other
        // buffer for the next read.
        std::swap(chunk, next);
        length = nextLength;
    }
    if (!target.commit(&errorNumber))
        return writeFailed();
    // Set only now, so a failed write leaves the caller's record with the format it had.
    file.format = *format;
    return true;
}

} // namespace

std::optional<int> ISMediaCipher::writerFormat()
{
    if (ISMediaKey::isInstalled())
        return Sealed;
    // install() also sets the required flag, so an install that falls between the two questions
    // gives no format rather than ConfiguredKey.
    if (ISMediaKey::isVaultKeyRequired())
        return std::nullopt;
    return ConfiguredKey;
}

QByteArray ISMediaCipher::binding(const File &file)
{
    // The purpose, a zero byte and the fileID: the thumbnail of photo 7 gives "thumbnail", 0, "7".
    // These bytes must stay as they are, since a sealed file opens only under the binding it was
    // written with.
    QByteArray binding = file.purpose == Purpose::Thumbnail ? "thumbnail" : "payload";
    binding.append('\0');
    binding.append(file.fileID.toUtf8());
    return binding;
}

bool ISMediaCipher::encipherFile(const QString &plainPath, const QString &path, File &file,
                                 QString *error, QString *reason)
{
    // Only a regular file: a FIFO would keep the import waiting for ever.
    QFile source(plainPath);
    QString openError;
    QString openReason;
    if (!ISPrivateFiles::openRegularForReading(source, &openError, &openReason)) {
        if (error)
            *error = openError;
        if (reason)
            *reason = openReason;
        return false;
    }
    return writeFile(path, file, error, reason, [&](char *data, qint64 length) {
        qint64 done = 0;
        // Repeats short reads until the chunk is full or the source ends, because writeFile takes
        // a piece below kChunkLength for the last one: a read that returned half a chunk would
        // otherwise cut the file there without an error.
        while (done < length) {
            int errorNumber = 0;
            const qint64 read =
                ISPrivateFiles::read(source, data + done, length - done, &errorNumber);
            if (read < 0) {
                const QString cause = ISPrivateFiles::errorText(errorNumber);
                if (error)
                    *error = ISPrivateFiles::readError(plainPath, cause);
                if (reason)
                    *reason = cause;
                return qint64(-1);
            }
            if (read == 0)
                break;
            done += read;
        }
        return done;
    });
}

bool ISMediaCipher::encipherDataToFile(const QByteArray &plain, const QString &path, File &file,
                                       QString *error, QString *reason)
{
    qint64 offset = 0;
    return writeFile(path, file, error, reason, [&](char *data, qint64 length) {
        // Once the bytes are all handed out this is 0, which tells writeFile that the chunk before
        // was the last.
        const qint64 count = std::min<qint64>(length, plain.size() - offset);
        std::memcpy(data, plain.constData() + offset, size_t(count));
        offset += count;
        return count;
    });
}

std::optional<QByteArray> ISMediaCipher::decipher(const QByteArray &bytes, const File &file)
{
    if (file.format == Sealed) {
        const std::optional<ISSecretBytes> key = ISMediaKey::subkey(file.purpose);
        if (!key)
            return std::nullopt;
        return ISSealedStream::open(bytes, key->view(), binding(file));
    }
    // A format number outside the three is refused here, before cbcKey, which would treat it like
    // Older.
    if (file.format != Older && file.format != ConfiguredKey)
        return std::nullopt;
    // runCbc replaces its buffer, so it gets one of its own and the caller's bytes stay
    // enciphered.
    QByteArray buffer = bytes;
    if (!runCbc(buffer, file.format, ISCipher::Decrypt))
        return std::nullopt;
    return buffer;
}

std::optional<QByteArray> ISMediaCipher::decipherFile(const QString &path, const File &file,
                                                      Status *status, QString *readError)
{
    // Captured by reference, so it must be set before failed() is called. For a damaged file it
    // stays empty, and readError then becomes empty too.
    QString reason;
    const auto failed = [&](Status why) {
        if (status)
            *status = why;
        if (readError)
            *readError = reason;
        return std::nullopt;
    };
    // The path comes from the catalogue: a FIFO there must not keep a reader waiting.
    QFile source(path);
    if (!ISPrivateFiles::openRegularForReading(source, nullptr, &reason))
        return failed(Status::Unreadable);
    QByteArray bytes;
    int errorNumber = 0;
    if (!ISPrivateFiles::readAll(source, &bytes, &errorNumber)) {
        reason = ISPrivateFiles::errorText(errorNumber);
        return failed(Status::Unreadable);
    }
    // Without the key nothing can be said about the bytes.
    const bool keyAtHand = file.format == Sealed
                               ? ISMediaKey::isInstalled()
                               : file.format == ConfiguredKey || ISMediaKey::current().has_value();
    // decipher gives none both for a missing key and for bad bytes. Asking about the key first
    // keeps a locked vault from reporting its files as Damaged.
    if (!keyAtHand) {
        reason = cipherError();
        return failed(Status::Unreadable);
    }
    std::optional<QByteArray> plain = decipher(bytes, file);
    if (!plain)
        return failed(Status::Damaged);
    if (status)
        *status = Status::Ok;
    return plain;
}

bool ISMediaCipher::encipherOlder(QByteArray &buffer)
{
    return runCbc(buffer, Older, ISCipher::Encrypt);
}

bool ISMediaCipher::decipherOlder(QByteArray &buffer)
{
    return runCbc(buffer, Older, ISCipher::Decrypt);
}

bool ISMediaCipher::encipherOlderDataToFile(const QByteArray &plain, const QString &path,
                                            QString *error)
{
    // encipherOlder works in place, so the plain bytes go in as a copy, and the buffer holds the
    // enciphered ones when it is written.
    QByteArray buffer = plain;
    if (!encipherOlder(buffer)) {
        if (error)
            *error = cipherError();
        return false;
    }
    return ISPrivateFiles::writeAtomically(path, buffer, error);
}

std::optional<QByteArray> ISMediaCipher::decipherOlderFile(const QString &path)
{
    // A default File has format Older; its fileID and purpose play no part in that format.
    return decipherFile(path, File{});
}
