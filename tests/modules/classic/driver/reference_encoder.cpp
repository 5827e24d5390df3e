#include "reference_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ham4q::testing {
namespace {

struct Candidate {
    int r, g, b;
    unsigned count;
};

std::vector<Candidate> Census(const std::vector<RgbPixel>& pixels, int width, int height) {
    std::vector<Candidate> cands = {{0, 0, 0, 20000}, {240, 240, 240, 15000}};
    int hr = 0, hg = 0, hb = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const RgbPixel& p = pixels[std::size_t(y * width + x)];
            int qr = p.r & 0xF0, qg = p.g & 0xF0, qb = p.b & 0xF0;
            int dr = std::abs(qr - hr), dg = std::abs(qg - hg), db = std::abs(qb - hb);
            if (dg < dr && db < dr) hr = qr, dr = 0;
            if (dg > dr && db < dg) hg = qg, dg = 0;
            if (db > dg && db > dr) hb = qb, db = 0;
            if (dr + 2 * db <= 16 && x != 0) continue;
            int best = 0, bestDist = 1024;
            for (int i = 0; i < int(cands.size()); ++i) {
                int d = std::abs(cands[i].r - qr) + std::abs(cands[i].g - qg) + std::abs(cands[i].b - qb);
                if (d < bestDist) best = i, bestDist = d;
            }
            if (bestDist > 32 && cands.size() < 999) {
                cands.push_back({qr, qg, qb, 1});
                hr = qr, hg = qg, hb = qb;
            } else {
                ++cands[std::size_t(best)].count;
                hr = cands[std::size_t(best)].r, hg = cands[std::size_t(best)].g, hb = cands[std::size_t(best)].b;
            }
        }
    return cands;
}

struct Palette {
    int r[16], g[16], b[16];
};

Palette ChoosePalette(const std::vector<Candidate>& cands) {
    Palette pal;
    for (int k = 0; k < 16; ++k) pal.r[k] = pal.g[k] = pal.b[k] = 16 * k;
    std::vector<int> order;
    if (cands.size() > 16) {
        // The 16 largest counts, ties in index order.
        for (int i = 0; i < int(cands.size()); ++i) order.push_back(i);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return cands[a].count > cands[b].count; });
        order.resize(16);
    } else {
        for (int i = 0; i < int(cands.size()); ++i) order.push_back(i);
    }
    for (std::size_t k = 0; k < order.size(); ++k) {
        pal.r[k] = cands[std::size_t(order[k])].r;
        pal.g[k] = cands[std::size_t(order[k])].g;
        pal.b[k] = cands[std::size_t(order[k])].b;
    }
    return pal;
}

// Nearest base colour of (r, g, b) by Euclidean length with the inner
// length truncated; the distance handed on is the sum of differences.
void Nearest(const Palette& pal, int r, int g, int b, int& index, int& dist) {
    int best = -1, bestD = 1024;
    for (int k = 0; k < 16; ++k) {
        int dr = std::abs(r - pal.r[k]), dg = std::abs(g - pal.g[k]), db = std::abs(b - pal.b[k]);
        int inner = int(std::sqrt(double(dr * dr + dg * dg)));
        int d = int(std::sqrt(double(inner * inner + db * db)));
        if (d < bestD) best = k, bestD = d;
    }
    index = best;
    dist = std::abs(r - pal.r[best]) + std::abs(g - pal.g[best]) + std::abs(b - pal.b[best]);
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(std::uint8_t(v >> s));
}
void Put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}
void PutText(std::vector<std::uint8_t>& out, const char* t) { out.insert(out.end(), t, t + std::strlen(t)); }

}  // namespace

std::vector<std::uint8_t> ReferenceHamFile(const std::vector<RgbPixel>& pixels, int width, int height,
                                           bool interlaced) {
    const Palette pal = ChoosePalette(Census(pixels, width, height));
    const int planeBytes = 2 * ((width + 15) / 16), rowBytes = 6 * planeBytes;

    std::vector<std::uint8_t> out;
    PutText(out, "FORM");
    Put32(out, std::uint32_t(rowBytes * height + 160));
    PutText(out, "ILBMBMHD");
    Put32(out, 20);
    Put16(out, unsigned(width));
    Put16(out, unsigned(height));
    Put32(out, 0);
    out.insert(out.end(), {6, 0, 0, 0, 0, 0, std::uint8_t(interlaced ? 20 : 10), 11});
    Put16(out, unsigned(width));
    Put16(out, unsigned(height));
    PutText(out, "ANNO");
    Put32(out, 44);
    PutText(out, "Written by Kelvo Vandrelle HAM export (V2.5)");
    PutText(out, "CAMG");
    Put32(out, 4);
    Put32(out, interlaced ? 0x804 : 0x800);
    PutText(out, "CMAP");
    Put32(out, 48);
    for (int k = 0; k < 16; ++k)
        out.insert(out.end(), {std::uint8_t(pal.r[k]), std::uint8_t(pal.g[k]), std::uint8_t(pal.b[k])});
    PutText(out, "BODY");
    Put32(out, std::uint32_t(rowBytes * height));

    // Error for the current row and the next, 16 times the level error.
    std::vector<int> errCur(3 * std::size_t(width)), errNext(3 * std::size_t(width));
    for (int y = 0; y < height; ++y) {
        errCur = errNext;
        std::fill(errNext.begin(), errNext.end(), 0);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes), 0);
        int held[3] = {0, 0, 0}, prev = 0;
        for (int x = 0; x < width; ++x) {
            const RgbPixel& p = pixels[std::size_t(y * width + x)];
            const int src[3] = {p.r, p.g, p.b};
            int cur[3];
            for (int c = 0; c < 3; ++c) {
                int e = errCur[std::size_t(c * width + x)];
                int floorDiv = e >= 0 ? e / 16 : -((-e + 15) / 16);
                cur[c] = std::clamp(src[c] + floorDiv, 0, 255);
            }
            int code = prev;
            if (x == 0) {
                code = 0;
            } else {
                int d[3] = {std::abs(cur[0] - held[0]), std::abs(cur[1] - held[1]), std::abs(cur[2] - held[2])};
                if (d[1] < d[0] && d[2] < d[0])
                    held[0] = cur[0] & 0xF0, code = 0x20 + (cur[0] >> 4);
                else if (d[1] > d[0] && d[2] < d[1])
                    held[1] = cur[1] & 0xF0, code = 0x30 + (cur[1] >> 4);
                else if (d[2] > d[1] && d[2] > d[0])
                    held[2] = cur[2] & 0xF0, code = 0x10 + (cur[2] >> 4);
            }
            int cost = std::abs(cur[0] - held[0]) + std::abs(cur[1] - held[1]) + std::abs(cur[2] - held[2]);
            if (x == 0) cost = 2048;
            if (cost > 16) {
                int k, dist;
                Nearest(pal, cur[0] & 0xF0, cur[1] & 0xF0, cur[2] & 0xF0, k, dist);
                if (dist < cost) {
                    code = k;
                    held[0] = pal.r[k], held[1] = pal.g[k], held[2] = pal.b[k];
                }
            }
            prev = code;
            for (int c = 0; c < 3; ++c) {
                int e = cur[c] - held[c];
                int* now = &errCur[std::size_t(c * width)];
                int* below = &errNext[std::size_t(c * width)];
                if (x < width - 1) now[x + 1] += 7 * e, below[x + 1] += e;
                below[x] += 5 * e;
                if (x != 0) below[x - 1] += 3 * e;
            }
            for (int plane = 0; plane < 6; ++plane)
                if (code & (1 << plane)) row[std::size_t(plane * planeBytes + x / 8)] |= std::uint8_t(0x80 >> (x % 8));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace ham4q::testing
