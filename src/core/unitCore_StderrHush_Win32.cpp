/*
 * Points the stderr descriptor at the NUL device and later restores it from a saved duplicate,
 * flushing first so buffered text goes where it was meant to.
 */
#include "unitCore_StderrHush.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>

TStderrHush::TStderrHush()
{
    std::fflush(stderr);
    const int null = ::_open("NUL", _O_WRONLY);
    if (null < 0) return;
    m_saved = ::_dup(::_fileno(stderr));
    if (m_saved >= 0) ::_dup2(null, ::_fileno(stderr));
    ::_close(null);
}

TStderrHush::~TStderrHush()
{
    if (m_saved < 0) return;
    std::fflush(stderr);
    ::_dup2(m_saved, ::_fileno(stderr));
    ::_close(m_saved);
}
