/*
 * Moves raw bytes, unconverted, between a caller's buffer and the stream; a short count from Read
 * means the stream ended or failed.
 */
#include "framework/objects/archive.h"

#include <iostream>

void CArchive::Write(const void* lpBuf, UINT nMax)
{
    m_stream.write(static_cast<const char*>(lpBuf), static_cast<std::streamsize>(nMax));
}

UINT CArchive::Read(void* lpBuf, UINT nMax)
{
    m_stream.read(static_cast<char*>(lpBuf), static_cast<std::streamsize>(nMax));
    return static_cast<UINT>(m_stream.gcount());
}
