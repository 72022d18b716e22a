// Writes the three page-turn sounds into a folder: Wav_page1.wav, Wav_page2.wav, Wav_page3.wav.
// Each is a paper rustle made of filtered noise bursts under an envelope, 16-bit stereo at
// 22050 Hz. The noise is seeded, so every build writes the same bytes.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr int kChannels = 2;

struct Rustle
{
    double seconds; // length of the sound
    int bursts; // crackles of the sheet along the way
    std::uint32_t seed;
};

class Noise
{
public:
    explicit Noise(std::uint32_t seed)
        : m_state(seed)
    {
    }
    double Next() // -1 .. 1
    {
        m_state = m_state * 1664525u + 1013904223u;
        return double(m_state >> 8) / double(1u << 23) - 1.0;
    }

private:
    std::uint32_t m_state;
};

std::vector<std::int16_t> Synthesise(const Rustle& rustle)
{
    const int frames = int(rustle.seconds * kRate);
    std::vector<double> left(static_cast<size_t>(frames));
    std::vector<double> right(static_cast<size_t>(frames));
    Noise noise(rustle.seed);
    // Burst centres spread over the sound, each a short swell of bright noise.
    std::vector<double> centres;
    for (int i = 0; i < rustle.bursts; ++i)
        centres.push_back(
            (0.1 + 0.8 * (i + 0.5 * (noise.Next() + 1.0) * 0.6) / rustle.bursts) * rustle.seconds);
    double lowL = 0, lowR = 0, bandL = 0, bandR = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        // The sweep of the leaf: rises fast, falls slowly.
        const double sweep = std::sin(3.14159265 * std::pow(t / rustle.seconds, 0.6));
        double crackle = 0;
        for (double c : centres) {
            const double x = (t - c) / 0.018;
            crackle += std::exp(-x * x);
        }
        const double amplitude = 0.18 * sweep + 0.55 * crackle;
        const double nl = noise.Next();
        const double nr = 0.7 * nl + 0.3 * noise.Next();
        // A band-pass of two one-pole filters: keeps the papery 1–6 kHz hiss.
        lowL += 0.55 * (nl - lowL);
        lowR += 0.55 * (nr - lowR);
        bandL += 0.12 * (lowL - bandL);
        bandR += 0.12 * (lowR - bandR);
        left[size_t(i)] = (lowL - bandL) * amplitude;
        right[size_t(i)] = (lowR - bandR) * amplitude;
    }
    std::vector<std::int16_t> samples;
    samples.reserve(size_t(frames) * kChannels);
    for (int i = 0; i < frames; ++i) {
        for (double v : { left[size_t(i)], right[size_t(i)] }) {
            const double clipped = std::fmax(-1.0, std::fmin(1.0, v * 1.6));
            samples.push_back(std::int16_t(std::lrint(clipped * 32000.0)));
        }
    }
    return samples;
}

void Put32(std::FILE* f, std::uint32_t v)
{
    const unsigned char b[4]
        = { std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24) };
    std::fwrite(b, 1, 4, f);
}

void Put16(std::FILE* f, std::uint16_t v)
{
    const unsigned char b[2] = { std::uint8_t(v), std::uint8_t(v >> 8) };
    std::fwrite(b, 1, 2, f);
}

bool WriteWave(const std::string& path, const std::vector<std::int16_t>& samples)
{
    // Written beside the target and renamed over it, so a broken build never leaves half a file.
    const std::string temporary = path + ".part";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f)
        return false;
    const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    Put32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    Put32(f, 16);
    Put16(f, 1); // PCM
    Put16(f, kChannels);
    Put32(f, kRate);
    Put32(f, kRate * kChannels * 2);
    Put16(f, kChannels * 2);
    Put16(f, 16);
    std::fwrite("data", 1, 4, f);
    Put32(f, dataBytes);
    for (std::int16_t s : samples)
        Put16(f, std::uint16_t(s));
    const bool ok = std::fflush(f) == 0 && !std::ferror(f);
    std::fclose(f);
    return ok && std::rename(temporary.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pagesoundgen OUTPUT_FOLDER\n");
        return 2;
    }
    const Rustle rustles[3] = { { 0.68, 3, 11u }, { 1.19, 5, 23u }, { 1.61, 7, 37u } };
    for (int i = 0; i < 3; ++i) {
        const std::string path = std::string(argv[1]) + "/Wav_page" + std::to_string(i + 1) + ".wav";
        if (!WriteWave(path, Synthesise(rustles[i]))) {
            std::fprintf(stderr, "pagesoundgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
