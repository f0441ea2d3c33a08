#pragma once

// A decoder run where its appetite can be bounded: a child process of this
// one, whose memory the kernel limits, which is ended when it takes too long,
// and whose crash is only a failed decode. For decoders whose libraries offer
// no limit of their own on what a file's coded data, rather than its header,
// makes them allocate.

#include <QByteArray>

#include <functional>

// Runs `work` in a child process that may map at most `memory_bytes` more
// memory than this process has, for at most `time_limit_ms`. `work` writes
// what it makes into the `result_bytes` of memory it is given, which this
// process sees too, and returns the child's exit status: 0 when it made
// something. Returns that status with the result bytes in `result`, or -1
// when the child was ended by a signal (a crash, or its memory ran out
// where the decoder could not say so), ran out of time or could not be
// started.
int run_bounded(qint64 memory_bytes, int time_limit_ms, qsizetype result_bytes, const std::function<int(uchar*)>& work,
                QByteArray& result);
