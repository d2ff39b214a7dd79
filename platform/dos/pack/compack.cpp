// Packs a .COM for DOS: compack STUB IMAGE OUT writes to OUT the unpacker
// STUB (unpack.S, linked at 0x100) with its three words filled in and
// IMAGE, the program as linked, as the tokens the stub reads (see
// unpack.S). A host program of the build; the tokens are chosen for the
// fewest bits, and unpacked again here and checked against IMAGE before
// anything is written.
#include <cstdio>
#include <vector>

namespace
{

const unsigned LOAD = 0x100;   // where DOS loads a .COM
const unsigned TOP = 0xFFFE;   // the top of the segment, where SP starts
const unsigned STACK = 0x100;  // kept free below it while unpacking
const unsigned WINDOW = 4096;  // the farthest a match reaches back
const unsigned MIN_MATCH = 3;  // the shortest match
const unsigned MAX_MATCH = 18; // and the longest

bool read_file(const char *name, std::vector<unsigned char> &out)
{
    std::FILE *f = std::fopen(name, "rb");
    if (!f)
        return false;
    int c;
    while ((c = std::fgetc(f)) != EOF)
        out.push_back((unsigned char)c);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// The longest match at each place (its length, 0 for none, and distance),
// found through chains of earlier places with the same first 3 bytes.
void find_matches(const std::vector<unsigned char> &in,
                  std::vector<unsigned> &len, std::vector<unsigned> &dist)
{
    const size_t n = in.size();
    std::vector<long> head(1 << 16, -1), prev(n, -1);
    len.assign(n, 0);
    dist.assign(n, 0);
    for (size_t i = 0; i + MIN_MATCH <= n; i++) {
        unsigned h = (in[i] << 8 ^ in[i + 1] << 4 ^ in[i + 2]) & 0xFFFF;
        for (long j = head[h]; j >= 0 && i - (size_t)j <= WINDOW; j = prev[j]) {
            unsigned l = 0;
            while (l < MAX_MATCH && i + l < n && in[(size_t)j + l] == in[i + l])
                l++;
            if (l >= MIN_MATCH && l > len[i]) {
                len[i] = l;
                dist[i] = (unsigned)(i - (size_t)j);
            }
        }
        prev[i] = head[h];
        head[h] = (long)i;
    }
}

std::vector<unsigned char> pack(const std::vector<unsigned char> &in)
{
    const size_t n = in.size();
    std::vector<unsigned> len, dist;
    find_matches(in, len, dist);
    // The fewest bits from each place to the end, and the token taken
    // there: a literal (9 bits with its flag) or a match (17).
    std::vector<unsigned long> cost(n + 1, 0);
    std::vector<unsigned> take(n, 1);
    for (size_t i = n; i-- > 0;) {
        cost[i] = 9 + cost[i + 1];
        for (unsigned l = MIN_MATCH; l <= len[i]; l++)
            if (17 + cost[i + l] < cost[i]) {
                cost[i] = 17 + cost[i + l];
                take[i] = l;
            }
    }
    std::vector<unsigned char> out;
    size_t flags = 0;
    unsigned bit = 8;
    for (size_t i = 0; i < n;) {
        if (bit == 8) {
            flags = out.size();
            out.push_back(0);
            bit = 0;
        }
        if (take[i] == 1) {
            out[flags] |= (unsigned char)(1u << bit);
            out.push_back(in[i]);
        } else {
            unsigned word = (take[i] - MIN_MATCH) << 12 | (dist[i] - 1);
            out.push_back((unsigned char)(word & 0xFF));
            out.push_back((unsigned char)(word >> 8));
        }
        bit++;
        i += take[i];
    }
    return out;
}

// Unpacks as the stub does.
std::vector<unsigned char> unpack(const std::vector<unsigned char> &tokens,
                                  size_t size)
{
    std::vector<unsigned char> out;
    size_t at = 0;
    unsigned flags = 0, left = 0;
    while (out.size() < size && at < tokens.size()) {
        if (left == 0) {
            flags = tokens[at++];
            left = 8;
        }
        left--;
        int literal = flags & 1;
        flags >>= 1;
        if (literal) {
            out.push_back(tokens[at++]);
            continue;
        }
        if (at + 2 > tokens.size())
            break;
        unsigned word = tokens[at] | tokens[at + 1] << 8;
        at += 2;
        size_t back = (word & 0xFFF) + 1;
        if (back > out.size())
            break;
        for (unsigned l = (word >> 12) + MIN_MATCH; l > 0; l--)
            out.push_back(out[out.size() - back]);
    }
    return out;
}

void put_word(std::vector<unsigned char> &v, size_t at, unsigned w)
{
    v[at] = (unsigned char)(w & 0xFF);
    v[at + 1] = (unsigned char)(w >> 8);
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<unsigned char> stub, image;
    if (argc != 4 || !read_file(argv[1], stub) || !read_file(argv[2], image)) {
        std::fprintf(stderr, "usage: compack STUB IMAGE OUT\n");
        return 2;
    }
    // The stub ends in its three words, zero until filled in.
    if (stub.size() < 6 || image.empty() ||
        stub[stub.size() - 6] | stub[stub.size() - 5] | stub[stub.size() - 4] |
            stub[stub.size() - 3] | stub[stub.size() - 2] |
            stub[stub.size() - 1]) {
        std::fprintf(stderr, "compack: not a stub, or an empty image\n");
        return 1;
    }
    std::vector<unsigned char> tokens = pack(image);
    if (unpack(tokens, image.size()) != image) {
        std::fprintf(stderr, "compack: the tokens do not unpack to %s\n",
                     argv[2]);
        return 1;
    }
    std::vector<unsigned char> out = stub;
    out.insert(out.end(), tokens.begin(), tokens.end());
    // The copy goes past the image's end and past the file's own, so that
    // neither the copy up nor the unpacking writes over bytes still to be
    // read; rounded up to a word.
    size_t delta = image.size() > out.size() ? image.size() : out.size();
    delta = (delta + 1) & ~(size_t)1;
    if (LOAD + delta + out.size() > TOP - STACK) {
        std::fprintf(stderr, "compack: %s does not fit to be unpacked\n",
                     argv[2]);
        return 1;
    }
    const size_t words = stub.size() - 6;
    put_word(out, words, (unsigned)delta);
    put_word(out, words + 2, (unsigned)out.size());
    put_word(out, words + 4, (unsigned)(LOAD + image.size()));
    std::FILE *f = std::fopen(argv[3], "wb");
    if (!f) {
        std::perror(argv[3]);
        return 1;
    }
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    if (std::fclose(f) != 0 || !ok) {
        std::perror(argv[3]);
        return 1;
    }
    return 0;
}
