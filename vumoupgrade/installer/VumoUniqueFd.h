#pragma once

#include <unistd.h>

// Owns one file descriptor and closes it however the scope ends.
class VumoUniqueFd
{
public:
    explicit VumoUniqueFd(int fd = -1) : fd(fd) {}
    ~VumoUniqueFd() { reset(); }
    VumoUniqueFd(VumoUniqueFd &&other) noexcept : fd(other.fd) { other.fd = -1; }
    VumoUniqueFd &operator=(VumoUniqueFd &&other) noexcept
    {
        if (this != &other) {
            reset();
            fd = other.fd;
            other.fd = -1;
        }
        return *this;
    }
    VumoUniqueFd(const VumoUniqueFd &) = delete;
    VumoUniqueFd &operator=(const VumoUniqueFd &) = delete;

    int get() const { return fd; }
    bool isValid() const { return fd >= 0; }
    // Closes now and says whether the close succeeded (a write error can surface only here).
    bool close()
    {
        const int result = fd >= 0 ? ::close(fd) : 0;
        fd = -1;
        return result == 0;
    }
    void reset(int newFd = -1)
    {
        if (fd >= 0)
            ::close(fd);
        fd = newFd;
    }

private:
    int fd;
};
