#pragma once
// Within its scope no file may grow beyond a few bytes, so any rewrite fails
// part-way: the write-size limit binds root as well, where permissions don't.
#include <csignal>
#include <sys/resource.h>

namespace statustest {

class TinyFileLimit {
public:
    TinyFileLimit()
    {
        getrlimit(RLIMIT_FSIZE, &mSaved);
        mHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = mSaved;
        tiny.rlim_cur = 4;
        setrlimit(RLIMIT_FSIZE, &tiny);
    }
    ~TinyFileLimit()
    {
        setrlimit(RLIMIT_FSIZE, &mSaved);
        std::signal(SIGXFSZ, mHandler);
    }
    TinyFileLimit(const TinyFileLimit&) = delete;
    TinyFileLimit& operator=(const TinyFileLimit&) = delete;

private:
    rlimit mSaved{};
    void (*mHandler)(int) = nullptr;
};

} // namespace statustest
