/*
 * Renders the game's effects and its music loop from arithmetic alone. synthesise() looks a path
 * up in generators() and runs the function found there; that function makes a Track of fixed
 * length, adds voices to it with tone(), noiseBurst() or knock(), and hands it to finish(), which
 * turns the float mix into 16-bit samples. Voices are summed into the track, so they may overlap
 * freely. No state carries over between calls, as each noise burst starts again from its own seed.
 */
#include "scenes/sounds/synth.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>

namespace domino::sounds {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// A mixing buffer in floats; converted to 16 bits at the end with a soft
// limit so that overlapping voices never wrap around.
struct Track {
    // The length is fixed here and voices never extend it, so a track must be made long enough for
    // its last voice or that voice is cut off.
    std::vector<float> s;
    explicit Track(double seconds) : s(static_cast<std::size_t>(seconds * kSampleRate), 0.0f) {}
    std::size_t index(double t) const {
        // A negative time becomes sample 0, but there is no upper limit: the caller has to compare
        // the index with s.size().
        return static_cast<std::size_t>(std::max(0.0, t) * kSampleRate);
    }
};

// Noise from a fixed-seed generator: the same sound every run.
struct Noise {
    std::uint32_t state;
    explicit Noise(std::uint32_t seed) : state(seed) {}
    float next() {
        // Unsigned arithmetic wraps at 32 bits, which the generator relies on.
        state = state * 1664525u + 1013904223u;
        // Drops the low 8 bits and scales the other 24 to the range from -1 up to, but not
        // including, 1.
        return static_cast<float>((state >> 8) & 0xFFFFFF) / 8388608.0f - 1.0f;
    }
};

// Amplitude envelope: a linear attack then an exponential decay.
float envelope(double t, double attack, double decay) {
    if (t < 0) return 0;
    // With an attack of 0.01 the level is 0.5 at 0.005 s. An attack of 0 never divides by zero,
    // since no time from 0 on is below it.
    if (t < attack) return static_cast<float>(t / attack);
    // The decay is the time to fall to about 37%, not to silence, so a voice still sounds when its
    // length runs out.
    return static_cast<float>(std::exp(-(t - attack) / decay));
}

enum class Wave { Sine, Triangle, Square };

// The phase counts cycles, not radians; only its fraction matters, so it may grow without limit.
float oscillator(Wave w, double phase) {
    double p = phase - std::floor(phase);
    switch (w) {
        case Wave::Sine:
            return static_cast<float>(std::sin(kTwoPi * p));
        case Wave::Triangle:
            // Rises from -1 at p = 0 to 1 at p = 0.5 and falls back to -1.
            return static_cast<float>(p < 0.5 ? 4 * p - 1 : 3 - 4 * p);
        case Wave::Square:
            return p < 0.5 ? 0.7f : -0.7f;
    }
    return 0;
}

// A tone from start for length seconds whose pitch glides from f0 to f1.
void tone(Track& tr, double start, double length, double f0, double f1, float gain, Wave w,
          double attack = 0.005, double decay = 0.15) {
    double phase = 0;
    std::size_t a = tr.index(start), n = static_cast<std::size_t>(length * kSampleRate);
    for (std::size_t i = 0; i < n && a + i < tr.s.size(); ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        double f = f0 + (f1 - f0) * (t / length);
        // The phase is summed sample by sample so that the pitch really ends at f1. Computing it
        // as f * t would double the glide: 1200 to 900 Hz would end at 600.
        phase += f / kSampleRate;
        // Falls linearly over the last 10 ms; in a tone of 0.1 s it is 0.5 at t = 0.095.
        float fade = static_cast<float>(std::min(1.0, (length - t) / 0.01));  // no click at the end
        tr.s[a + i] += gain * envelope(t, attack, decay) * fade * oscillator(w, phase);
    }
}

// A burst of noise through a one-pole low-pass filter (cutoff in Hz).
void noiseBurst(Track& tr, double start, double length, double cutoff, float gain, double decay,
                std::uint32_t seed, double cutoffEnd = -1) {
    Noise noise(seed);
    std::size_t a = tr.index(start), n = static_cast<std::size_t>(length * kSampleRate);
    float y = 0;
    for (std::size_t i = 0; i < n && a + i < tr.s.size(); ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        // A cutoffEnd of zero or less, as by default, keeps the cutoff constant; otherwise it
        // moves linearly to cutoffEnd.
        double fc = cutoffEnd > 0 ? cutoff + (cutoffEnd - cutoff) * t / length : cutoff;
        // The share of the gap to the new noise value that the filter closes per sample: about
        // 0.11 at 400 Hz and 0.63 at 3500 Hz. It stays between 0 and 1 for a positive cutoff, so
        // the filter cannot run away.
        float alpha = static_cast<float>(1 - std::exp(-kTwoPi * fc / kSampleRate));
        y += alpha * (noise.next() - y);
        float fade = static_cast<float>(std::min(1.0, (length - t) / 0.01));
        tr.s[a + i] += gain * envelope(t, 0.002, decay) * fade * y;
    }
}

// The click of ivory on felt: a short filtered knock with a body resonance.
void knock(Track& tr, double start, float gain, double pitch, std::uint32_t seed) {
    noiseBurst(tr, start, 0.06, 3500, gain, 0.012, seed);
    tone(tr, start, 0.08, pitch, pitch * 0.92, gain * 0.5f, Wave::Sine, 0.001, 0.018);
}

double note(int semitonesFromA4) {
    // Twelve semitones double the frequency: note(3) is about 523 Hz and note(-9) about 262 Hz.
    return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

Pcm finish(const Track& tr) {
    Pcm out;
    out.samples.reserve(tr.s.size());
    for (float v : tr.s) {
        // tanh stays within -1 and 1, so the result fits 16 bits whatever the sum of the voices.
        // Quiet values hardly change (0.35 becomes 0.336), while a sum of 2 is pressed down to
        // 0.964.
        float limited = std::tanh(v);  // soft limit
        out.samples.push_back(static_cast<std::int16_t>(std::lround(limited * 30000.0f)));
    }
    return out;
}

Pcm deal() {
    Track tr(1.3);
    // tiles shuffled on the mat: a run of knocks of varied pitch
    for (int i = 0; i < 14; ++i) {
        // The i % 3 term makes the rhythm uneven: the knocks fall at 0, 0.097, 0.194 and 0.255 s,
        // so the gaps are 97, 97 and 61 ms.
        double t = i * 0.085 + (i % 3) * 0.012;
        // The remainder scatters the pitch between 1400 and 2099 Hz (1400, 1597, 1794, 1991, 1488
        // and so on), and a seed for each knock keeps their noise from being identical.
        knock(tr, t, 0.35f + 0.1f * (i % 2), 1400 + (i * 197) % 700, 100 + i);
    }
    noiseBurst(tr, 0, 1.25, 900, 0.12f, 0.8, 7);
    return finish(tr);
}

Pcm pass() {
    Track tr(0.45);
    tone(tr, 0, 0.2, note(3), note(3), 0.35f, Wave::Triangle, 0.01, 0.1);
    // Starts 20 ms before the first tone ends, so there is no gap between them.
    tone(tr, 0.18, 0.25, note(-2), note(-4), 0.35f, Wave::Triangle, 0.01, 0.12);
    return finish(tr);
}

Pcm ending() {
    Track tr(1.2);
    const int steps[] = {7, 3, 0, -5};
    // A note starts each 0.16 s but lasts 0.6 s, so the four ring together as a chord from 0.48 s
    // on.
    for (int i = 0; i < 4; ++i)
        tone(tr, i * 0.16, 0.6, note(steps[i]), note(steps[i]), 0.3f, Wave::Triangle, 0.01, 0.25);
    return finish(tr);
}

Pcm button() {
    Track tr(0.12);
    tone(tr, 0, 0.1, 1200, 900, 0.35f, Wave::Sine, 0.002, 0.03);
    noiseBurst(tr, 0, 0.02, 6000, 0.15f, 0.004, 3);
    return finish(tr);
}

Pcm winner() {
    Track tr(2.0);
    const int steps[] = {0, 4, 7, 12, 16};
    for (int i = 0; i < 5; ++i)
        tone(tr, i * 0.12, 0.9, note(steps[i]), note(steps[i]), 0.25f, Wave::Square, 0.005, 0.3);
    // the closing chord
    for (int s : {0, 4, 7, 12})
        tone(tr, 0.62, 1.35, note(s), note(s), 0.18f, Wave::Triangle, 0.02, 0.6);
    return finish(tr);
}

Pcm loser() {
    Track tr(1.6);
    const int steps[] = {0, -1, -2, -6};
    // The first three notes overlap the next by 20 ms; the last starts at 0.9 s and lasts 0.7 s,
    // filling the track exactly to 1.6 s.
    for (int i = 0; i < 4; ++i)
        tone(tr, i * 0.3, i == 3 ? 0.7 : 0.32, note(steps[i] - 5), note(steps[i] - 5), 0.3f,
             Wave::Triangle, 0.01, 0.3);
    return finish(tr);
}

// A calm loop of eight bars: a chord pad, a bass and a plucked melody. It
// is made to loop, so it starts and ends on silence-free matching chords.
Pcm music() {
    const double beat = 0.5;
    const int bars = 8;
    // 8 bars of 4 beats at 0.5 s make 16 s. No voice below runs past the last bar, so none is cut
    // off where the loop restarts.
    Track tr(bars * 4 * beat);
    // I - vi - IV - V in C, twice
    const int chords[4][3] = {{-9, -5, -2}, {-12, -9, -5}, {-16, -12, -9}, {-14, -10, -7}};
    const int melody[32] = {3,  7, 10, 7, 3, 7, 5, 3,  0,  3, 7, 3, 0, 3, 5, 7,
                            -4, 0, 3,  0, 5, 3, 0, -2, -2, 2, 5, 2, 7, 5, 3, 2};
    for (int bar = 0; bar < bars; ++bar) {
        const int* ch = chords[bar % 4];
        double t0 = bar * 4 * beat;
        for (int k = 0; k < 3; ++k)
            tone(tr, t0, 4 * beat, note(ch[k]), note(ch[k]), 0.06f, Wave::Sine, 0.3, 3.0);
        // The bass plays the chord's root an octave down for two beats, then its fifth two octaves
        // down: about 131 and 98 Hz in the first bar.
        tone(tr, t0, 2 * beat, note(ch[0] - 12), note(ch[0] - 12), 0.12f, Wave::Triangle, 0.01,
             0.6);
        tone(tr, t0 + 2 * beat, 2 * beat, note(ch[2] - 24), note(ch[2] - 24), 0.1f, Wave::Triangle,
             0.01, 0.6);
        for (int b = 0; b < 4; ++b) {
            // One note a beat: the 32 entries cover the 8 bars once, and the remainder only
            // matters if bars is raised.
            int m = melody[(bar * 4 + b) % 32];
            tone(tr, t0 + b * beat, beat, note(m), note(m), 0.1f, Wave::Triangle, 0.005, 0.18);
        }
    }
    return finish(tr);
}

Pcm playerLabel() {
    Track tr(0.6);
    tone(tr, 0, 0.5, note(12), note(12), 0.22f, Wave::Sine, 0.003, 0.2);
    tone(tr, 0.07, 0.5, note(19), note(19), 0.15f, Wave::Sine, 0.003, 0.2);
    return finish(tr);
}

Pcm cancel() {
    Track tr(0.6);
    tone(tr, 0, 0.55, 300, 140, 0.3f, Wave::Square, 0.01, 0.25);
    return finish(tr);
}

Pcm swoosh(bool opening) {
    Track tr(0.4);
    // Opening sweeps the filter up, so the noise brightens; closing sweeps it down.
    noiseBurst(tr, 0, 0.38, opening ? 400 : 4000, 0.5f, 0.2, opening ? 11 : 12,
               opening ? 4000 : 400);
    return finish(tr);
}

Pcm tilePlace() {
    Track tr(0.18);
    knock(tr, 0, 0.7f, 1800, 21);
    knock(tr, 0.035, 0.25f, 1500, 22);  // a small bounce
    return finish(tr);
}

Pcm tileWrong() {
    Track tr(0.4);
    tone(tr, 0, 0.14, 180, 170, 0.35f, Wave::Square, 0.003, 0.08);
    // The first buzz ends at 0.14 s, which leaves 40 ms of silence between the two.
    tone(tr, 0.18, 0.18, 150, 140, 0.35f, Wave::Square, 0.003, 0.08);
    return finish(tr);
}

Pcm tileDrop() {
    Track tr(0.3);
    noiseBurst(tr, 0, 0.25, 600, 0.6f, 0.05, 31);
    tone(tr, 0, 0.2, 120, 80, 0.5f, Wave::Sine, 0.002, 0.06);
    return finish(tr);
}

Pcm tilePop() {
    Track tr(0.15);
    tone(tr, 0, 0.12, 900, 300, 0.45f, Wave::Sine, 0.001, 0.04);
    return finish(tr);
}

Pcm dialog() {
    Track tr(0.7);
    tone(tr, 0, 0.35, note(7), note(7), 0.25f, Wave::Sine, 0.003, 0.15);
    tone(tr, 0.15, 0.5, note(12), note(12), 0.25f, Wave::Sine, 0.003, 0.2);
    return finish(tr);
}

Pcm arrowSound() {
    Track tr(0.2);
    tone(tr, 0, 0.09, 700, 1100, 0.3f, Wave::Sine, 0.002, 0.05);
    tone(tr, 0.08, 0.1, 900, 1400, 0.25f, Wave::Sine, 0.002, 0.05);
    return finish(tr);
}

// Holds the functions, not their samples. A new sound needs an entry here and in soundPaths():
// listed only there, synthesise() returns nullopt for it; listed only here, soundPaths() does not
// report it.
const std::map<std::string, std::function<Pcm()>>& generators() {
    static const std::map<std::string, std::function<Pcm()>> g = {
        {path::deal, deal},
        {path::pass, pass},
        {path::ending, ending},
        {path::button, button},
        {path::winner, winner},
        {path::loser, loser},
        {path::music, music},
        {path::playerLabel, playerLabel},
        {path::cancel, cancel},
        {path::panelOpen, [] { return swoosh(true); }},
        {path::panelClose, [] { return swoosh(false); }},
        {path::tilePlace, tilePlace},
        {path::tileWrong, tileWrong},
        {path::tileDrop, tileDrop},
        {path::tilePop, tilePop},
        {path::dialog, dialog},
        {path::arrow, arrowSound},
    };
    return g;
}

}  // namespace

const std::vector<std::string>& soundPaths() {
    static const std::vector<std::string> paths = {
        path::deal,       path::pass,      path::ending,      path::button,   path::winner,
        path::loser,      path::music,     path::playerLabel, path::cancel,   path::panelOpen,
        path::panelClose, path::tilePlace, path::tileWrong,   path::tileDrop, path::tilePop,
        path::dialog,     path::arrow};
    return paths;
}

std::optional<Pcm> synthesise(const std::string& p) {
    auto it = generators().find(p);
    if (it == generators().end()) return std::nullopt;
    // Renders the buffer anew on each call, which for the music means 352,800 samples, so a caller
    // that plays a sound repeatedly does well to keep the result.
    return it->second();
}

}  // namespace domino::sounds
