#pragma once

#include "vault/ISSecretBytes.h"

#include <QByteArrayView>
#include <QtGlobal>

#include <optional>

// The key derived from a password: scrypt through OpenSSL's "SCRYPT" key derivation. The cost
// parameters are stored with each wrapped key, so that new passwords can be given a higher cost
// later while the stored ones still open. Stored parameters are checked against a range before
// use: a damaged or forged file must not make the derivation take all memory or all day.
// Stateless apart from the test setting; any thread may derive.
class ISKeyDerivation
{
public:
    struct Parameters
    {
        quint64 n = 0; // CPU and memory cost, a power of two
        quint32 r = 0; // block size
        quint32 p = 0; // parallelism
        bool operator==(const Parameters &) const = default;
    };

    static constexpr int kSaltLength = 16;
    // What a new password gets: N = 2^17, r = 8, p = 1 (about 128 MB and half a second).
    static Parameters defaultParameters();
    static constexpr Parameters standardParameters() { return {quint64(1) << 17, 8, 1}; }
    // N from 2^14 (or the test setting's N) to 2^20, r from 1 to 16, p from 1 to 4, and at most
    // 1 GiB of memory (128 * N * r bytes).
    static bool isAcceptable(const Parameters &parameters);
    // The memory one derivation with these parameters needs.
    static quint64 memoryNeeded(const Parameters &parameters);

    // For tests only: new passwords get these parameters, and stored ones down to them are
    // accepted; none puts the standard back. Set it while no derivation runs.
    static void setParametersForTesting(std::optional<Parameters> parameters);

    // `length` bytes derived from the password's bytes and the salt; none when the parameters
    // are not acceptable, the salt is empty or the derivation fails.
    static std::optional<ISSecretBytes> derive(QByteArrayView password, QByteArrayView salt,
                                               const Parameters &parameters, int length);
};
