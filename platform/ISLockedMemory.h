#pragma once

#include <QString>

#include <cstddef>

// A few bytes for a secret that must not reach the disk: pages of their own, locked in memory
// with mlock where the system allows it (never swapped out), left out of core dumps, and wiped
// (OPENSSL_cleanse) before they are given back. Locking is best effort: without it the bytes are
// still kept apart and wiped, and isLocked() says so. Move-only; the owner decides which threads
// may touch the bytes.
class ISLockedMemory
{
public:
    ISLockedMemory() = default;
    // Zero-filled bytes; isValid() is false when no pages could be had.
    explicit ISLockedMemory(std::size_t size);
    ~ISLockedMemory();
    ISLockedMemory(ISLockedMemory &&other) noexcept;
    ISLockedMemory &operator=(ISLockedMemory &&other) noexcept;
    ISLockedMemory(const ISLockedMemory &) = delete;
    ISLockedMemory &operator=(const ISLockedMemory &) = delete;

    bool isValid() const { return m_data != nullptr; }
    // Whether mlock took; when it did not, lockError() says why.
    bool isLocked() const { return m_locked; }
    QString lockError() const { return m_lockError; }

    unsigned char *data() { return m_data; }
    const unsigned char *data() const { return m_data; }
    std::size_t size() const { return m_size; }

    // Wipes and gives the pages back; the object is empty afterwards.
    void release();

private:
    unsigned char *m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_mapped = 0;
    bool m_locked = false;
    QString m_lockError;
};
