#pragma once

#include <QtGlobal>

// A small generator with a fixed algorithm (splitmix64), so that a seed gives
// the same diary on every platform and standard library.
class SampleRandom
{
public:
    explicit SampleRandom(quint64 seed)
        : state_(seed)
    {
    }

    quint64 next()
    {
        quint64 z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, n); n > 0.
    int below(int n) { return int(next() % quint64(n)); }
    // Uniform in [lo, hi].
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // Uniform in [0, 1).
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    bool chance(double p) { return unit() < p; }

    // A seed for an independent stream, derived from this one's seed and a key.
    static quint64 mix(quint64 seed, quint64 key) { return SampleRandom(seed ^ (key * 0xD6E8FEB86659FD93ull)).next(); }

private:
    quint64 state_;
};
