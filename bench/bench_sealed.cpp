// Opens one 12-megapixel photograph from a sealed payload and from the same photograph in the
// in-place cipher (AES-256-CBC), alternately, as the preview opens it (read, decipher, decode);
// then reads a large payload both ways without decoding, and sets the sealed reader's throughput
// against the raw primitive it is made of (libsodium's ChaCha20-Poly1305 over 64 KiB pieces)
// and against raw AES-256-CBC (OpenSSL), as `openssl speed` measures them.
//
// Usage: bench_sealed [rounds]   (default 9)

#include "BenchPhotographs.h"
#include "catalogue/ISMediaObject.h"
#include "platform/ISApplicationInfo.h"
#include "vault/ISMediaCipher.h"
#include "vault/ISMediaKey.h"
#include "vault/ISSealedStream.h"
#include "vault/ISUserManager.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// Takes a copy, so the caller's list keeps its order. With an even count this is the upper of the
// two middle values: four values give index 2. The list must not be empty, which the minimum of
// one round ensures.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

template <typename Work> double seconds(Work work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    // atoi() gives 0 for text that is not a number, so such an argument runs one round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    QTemporaryDir sandbox;
    // Comes before the application object and the user manager are made, so that they start with
    // the home folder already inside the temporary one.
    BenchPhotographs::useHomeIn(sandbox.path());
    QGuiApplication app(argc, argv);
    ISApplicationInfo::applyToApplication();
    // sodium_init() returns 1 when the library is already initialised, so only a negative result
    // is a failure. It has to run before the random bytes are drawn.
    if (sodium_init() < 0)
        return 1;

    // Its first use loads the (missing) key file, which sets the media key's state.
    ISUserManager::sharedISUserManager();
    ISSecretBytes vaultKey(ISMediaKey::kLength);
    randombytes_buf(vaultKey.data(), size_t(vaultKey.size()));
    ISMediaKey::setVaultKeyRequired(true);
    if (!ISMediaKey::install(vaultKey))
        qFatal("the vault key is not installed");

    // One photograph, stored both ways under one fileID.
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        BenchPhotographs::photograph(3).save(&buffer, "JPG", 92);
    }
    const QString id = u"BENCH-PHOTO"_s;
    ISMediaObject cbc;
    cbc.setMediaID(id);
    cbc.setMediaPath(sandbox.filePath(u"cbc.ISF"_s));
    // The copy keeps the media ID, so both objects stand for the same photograph and differ in
    // their path and, once it is set below, their format.
    ISMediaObject sealed = cbc;
    sealed.setMediaPath(sandbox.filePath(u"sealed.ISF"_s));
    ISMediaCipher::File file{id};
    QString error;
    if (!ISMediaCipher::encipherOlderDataToFile(jpeg, cbc.mediaPath(), &error) ||
        !ISMediaCipher::encipherDataToFile(jpeg, sealed.mediaPath(), file, &error)) {
        std::fprintf(stderr, "could not write the payloads: %s\n", qPrintable(error));
        return 1;
    }
    // Set before the sealed payload is first opened; the other object keeps its default format.
    sealed.setMediaFormat(file.format);
    std::printf("Photograph: %dx%d, %.1f MB\n", BenchPhotographs::kWidth, BenchPhotographs::kHeight,
                double(jpeg.size()) / 1e6);

    // Both open to the same picture.
    const QImage cbcImage = cbc.mediaImage();
    // The null check is needed because two null images compare equal, so two failed opens would
    // otherwise pass. Opening both here also brings the files into the page cache before the
    // timing starts.
    if (cbcImage.isNull() || cbcImage != sealed.mediaImage()) {
        std::fprintf(stderr, "the payloads do not open to the photograph\n");
        return 1;
    }
    QList<double> cbcOpen;
    QList<double> sealedOpen;
    for (int round = 0; round < rounds; ++round) {
        // The two ways take turns within a round, so a slow spell of the machine falls on both
        // rather than on one. Destroying the opened image is part of the time.
        cbcOpen.append(seconds([&] { (void)cbc.mediaImage(); }));
        sealedOpen.append(seconds([&] { (void)sealed.mediaImage(); }));
    }
    const double cbcMs = median(cbcOpen) * 1e3;
    const double sealedMs = median(sealedOpen) * 1e3;
    std::printf("Open (read, decipher, decode), median of %d: in-place cipher %.1f ms, sealed "
                "%.1f ms: %.3fx\n",
                rounds, cbcMs, sealedMs, sealedMs / cbcMs);

    // Deciphering alone, 64 MiB.
    const qsizetype length = qsizetype(64) << 20;
    QByteArray plain(length, Qt::Uninitialized);
    randombytes_buf(plain.data(), size_t(plain.size()));
    cbc.setMediaPath(sandbox.filePath(u"large-cbc.ISF"_s));
    sealed.setMediaPath(sandbox.filePath(u"large-sealed.ISF"_s));
    if (!ISMediaCipher::encipherOlderDataToFile(plain, cbc.mediaPath(), &error) ||
        !ISMediaCipher::encipherDataToFile(plain, sealed.mediaPath(), file, &error))
        return 1;
    // Compares the bytes before timing them, and leaves both files in the page cache for the reads
    // that follow.
    if (cbc.payloadData() != plain || sealed.payloadData() != plain) {
        std::fprintf(stderr, "the large payloads do not open to their bytes\n");
        return 1;
    }
    const double megabytes = double(length) / 1e6;
    QList<double> cbcRead;
    QList<double> sealedRead;
    for (int round = 0; round < rounds; ++round) {
        cbcRead.append(seconds([&] { (void)cbc.payloadData(); }));
        sealedRead.append(seconds([&] { (void)sealed.payloadData(); }));
    }
    // Megabytes are millions of bytes here: the payload counts as 67.1 MB, so a median of 0.05 s
    // gives about 1,342 MB/s.
    const double cbcMBps = megabytes / median(cbcRead);
    const double sealedMBps = megabytes / median(sealedRead);

    // The raw primitives over the same bytes, in memory.
    const qsizetype piece = ISSealedStream::kChunkLength;
    QByteArray sealedPieces;
    unsigned char aeadKey[crypto_aead_chacha20poly1305_ietf_KEYBYTES];
    unsigned char nonce[crypto_aead_chacha20poly1305_ietf_NPUBBYTES] = {};
    randombytes_buf(aeadKey, sizeof aeadKey);
    // Each piece grows by its 16-byte tag: 1,024 pieces add 16,384 bytes, 67,125,248 in all. The
    // sum holds only while the length is a multiple of the piece.
    sealedPieces.resize(length + (length / piece) * crypto_aead_chacha20poly1305_ietf_ABYTES);
    for (qsizetype at = 0, out = 0; at < length; at += piece) {
        unsigned long long written = 0;
        crypto_aead_chacha20poly1305_ietf_encrypt(
            reinterpret_cast<unsigned char *>(sealedPieces.data() + out), &written,
            reinterpret_cast<const unsigned char *>(plain.constData() + at), piece, nullptr, 0,
            nullptr, nonce, aeadKey);
        out += qsizetype(written);
    }
    // Allocated once, outside the timed work, and overwritten by both primitives in turn.
    QByteArray opened(length, Qt::Uninitialized);
    QList<double> rawAead;
    QList<double> rawCbc;
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        rawAead.append(seconds([&] {
            const qsizetype stored = piece + crypto_aead_chacha20poly1305_ietf_ABYTES;
            // The two offsets move at different steps: 65,552 bytes through the sealed pieces, tag
            // included, and 65,536 through the output, whose length ends the loop.
            for (qsizetype at = 0, out = 0; out < length; at += stored, out += piece) {
                unsigned long long written = 0;
                // Returns 0 on success and -1 on failure, so the sum goes below zero and failures
                // cannot cancel out. It decides the exit code at the end.
                failures += crypto_aead_chacha20poly1305_ietf_decrypt(
                    reinterpret_cast<unsigned char *>(opened.data() + out), &written, nullptr,
                    reinterpret_cast<const unsigned char *>(sealedPieces.constData() + at), stored,
                    nullptr, 0, nonce, aeadKey);
            }
        }));
        rawCbc.append(seconds([&] {
            EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
            const unsigned char iv[16] = {};
            // AES-256 takes a 32-byte key, the same length as the ChaCha20-Poly1305 key, so one
            // buffer serves both.
            EVP_DecryptInit_ex(context, EVP_aes_256_cbc(), nullptr, aeadKey, iv);
            // The input is the random plaintext, not real ciphertext, so its last block would not
            // hold valid padding. With padding off and a length of whole blocks, the single update
            // deciphers everything and no final call is needed; the output has no meaning, only
            // the time counts.
            EVP_CIPHER_CTX_set_padding(context, 0);
            int written = 0;
            EVP_DecryptUpdate(context, reinterpret_cast<unsigned char *>(opened.data()), &written,
                              reinterpret_cast<const unsigned char *>(plain.constData()),
                              int(length));
            EVP_CIPHER_CTX_free(context);
        }));
    }
    const double rawAeadMBps = megabytes / median(rawAead);
    const double rawCbcMBps = megabytes / median(rawCbc);
    std::printf("Read 64 MiB from disk cache: in-place cipher %.0f MB/s, sealed %.0f MB/s\n",
                cbcMBps, sealedMBps);
    std::printf("Raw in memory: ChaCha20-Poly1305 (64 KiB pieces) %.0f MB/s, AES-256-CBC "
                "decrypt %.0f MB/s\n",
                rawAeadMBps, rawCbcMBps);
    // In open_sealed_vs_cbc a value above 1 means that the sealed photograph opens more slowly;
    // sealed_vs_raw is the share of the raw primitive's speed that reading a sealed file reaches.
    std::printf("RESULT open_sealed_vs_cbc=%.3f sealed_read_mb_s=%.0f cbc_read_mb_s=%.0f "
                "raw_chacha20poly1305_mb_s=%.0f raw_aes_cbc_mb_s=%.0f sealed_vs_raw=%.3f\n",
                sealedMs / cbcMs, sealedMBps, cbcMBps, rawAeadMBps, rawCbcMBps,
                sealedMBps / rawAeadMBps);
    ISMediaKey::clear();
    return failures == 0 ? 0 : 1;
}
