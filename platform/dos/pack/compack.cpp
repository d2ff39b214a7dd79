// Packs a .COM for DOS: compack STUB IMAGE OUT writes to OUT the unpacker
// STUB (unpack.S, linked at 0x100) with its three words filled in and
// IMAGE, the program as linked, as the tokens the stub reads (see
// unpack.S). A host program of the build; the tokens are chosen for few
// bits (the fewest to each place after a literal and after a match), and
// unpacked again here and checked against IMAGE before anything is
// written.
#include <cerrno>
#include <cstdio>
#include <vector>

namespace
{

const unsigned LOAD = 0x100;     // where DOS loads a .COM
const unsigned TOP = 0xFFFE;     // the top of the segment, where SP starts
const unsigned STACK = 0x100;    // kept free below it while unpacking
const unsigned MAX_MATCH = 1024; // the longest match tried
const unsigned FAR = 0x10000;    // the farthest distance, a segment's size

// Reads the whole file `name`; false, with errno saying why, if it cannot.
bool read_file(const char *name, std::vector<unsigned char> &out)
{
    std::FILE *f = std::fopen(name, "rb");
    if (!f)
        return false;
    int c;
    while ((c = std::fgetc(f)) != EOF)
        out.push_back((unsigned char)c);
    bool ok = !std::ferror(f);
    int error = errno;
    std::fclose(f);
    errno = error;
    return ok;
}

// The bits of a number of at least 1 as the stub reads it: 1 for the
// number 1, 3 for 2 and 3, 5 for 4 to 7, and so on.
unsigned number_bits(unsigned v)
{
    unsigned bits = 1;
    for (; v > 1; v >>= 1)
        bits += 2;
    return bits;
}

// A distance, less 1, is its low byte and, as a number of at least 1, its
// high byte plus 1, which takes 1 bit for 0, 3 for 1, 5 for 2 and 3, and
// so on to 17 for 255: the distances of one width of that number are a
// class.
const unsigned CLASSES = 9;

unsigned class_of(unsigned distance)
{
    return (number_bits(((distance - 1) >> 8) + 1) - 1) / 2;
}

// The longest match at one place in each class, as length and distance.
struct matches {
    unsigned len[CLASSES], dist[CLASSES];
};

// Finds them through chains of earlier places with the same first 2 bytes,
// nearest first.
std::vector<matches> find_matches(const std::vector<unsigned char> &in)
{
    const size_t n = in.size();
    std::vector<long> head(1 << 16, -1), prev(n, -1);
    std::vector<matches> m(n, matches{});
    for (size_t i = 0; i + 2 <= n; i++) {
        unsigned h = (unsigned)in[i] << 8 | in[i + 1];
        for (long j = head[h]; j >= 0 && i - (size_t)j <= FAR; j = prev[j]) {
            unsigned l = 0;
            while (l < MAX_MATCH && i + l < n && in[(size_t)j + l] == in[i + l])
                l++;
            unsigned d = (unsigned)(i - (size_t)j);
            unsigned c = class_of(d);
            if (l > m[i].len[c]) {
                m[i].len[c] = l;
                m[i].dist[c] = d;
            }
            if (l == MAX_MATCH)
                break; // none farther is taken
        }
        prev[i] = head[h];
        head[h] = (long)i;
    }
    return m;
}

// The stream being written: whole bytes, and bytes of bits where the
// stub takes one.
struct stream {
    std::vector<unsigned char> out;
    size_t bits_at = 0;
    unsigned bits_left = 0;

    void put_bit(unsigned b)
    {
        if (bits_left == 0) {
            bits_at = out.size();
            out.push_back(0);
            bits_left = 8;
        }
        bits_left--;
        if (b)
            out[bits_at] |= (unsigned char)(1u << bits_left);
    }
    void put_number(unsigned v)
    {
        unsigned top = 0;
        while (v >> (top + 1))
            top++;
        for (unsigned i = top; i-- > 0;) {
            put_bit(0);
            put_bit(v >> i & 1);
        }
        put_bit(1);
    }
};

// The cheapest way found to a place, in one of two states: after a
// literal (0), where a match may repeat the last match's distance, or
// after a match or at the start (1), where it may not. Its bits, the last
// match's distance (0: none yet) and the token that ends there, with the
// state it was taken from.
struct way {
    unsigned long bits = ~0ul;
    unsigned last = 0;
    unsigned len = 0, dist = 0; // len 1: a literal
    bool repeat = false;
    int from = 0;
};

std::vector<unsigned char> pack(const std::vector<unsigned char> &in)
{
    const size_t n = in.size();
    std::vector<matches> m = find_matches(in);
    // From the start forward: each token from each way to a place gives a
    // way to the place it ends at, kept where it is cheaper.
    std::vector<way> ways[2] = {std::vector<way>(n + 1),
                                std::vector<way>(n + 1)};
    ways[1][0].bits = 0;
    auto reach = [&](size_t to, int state, const way &w) {
        if (w.bits < ways[state][to].bits)
            ways[state][to] = w;
    };
    for (size_t i = 0; i < n; i++)
        for (int a = 0; a < 2; a++) {
            const way here = ways[a][i];
            if (here.bits == ~0ul)
                continue;
            way w;
            w.from = a;
            w.bits = here.bits + 9;
            w.last = here.last;
            w.len = 1;
            reach(i + 1, 0, w);
            // After a literal, a bit tells a repeat from a new distance.
            const unsigned tell = a == 0 ? 1 : 0;
            for (unsigned k = 0; k < CLASSES; k++)
                for (unsigned l = 2; l <= m[i].len[k]; l++) {
                    w.bits = here.bits + 1 + tell + (2 * k + 1) + 8 +
                             number_bits(l - 1);
                    w.last = w.dist = m[i].dist[k];
                    w.len = l;
                    reach(i + l, 1, w);
                }
            if (a != 0 || here.last == 0)
                continue;
            const size_t d = here.last;
            unsigned l = 0;
            while (l < MAX_MATCH && i + l < n && in[i + l - d] == in[i + l])
                l++;
            w.repeat = true;
            w.last = w.dist = here.last;
            for (unsigned k = 2; k <= l; k++) {
                w.bits = here.bits + 2 + number_bits(k - 1);
                w.len = k;
                reach(i + k, 1, w);
            }
        }
    // The tokens of the cheaper way to the end, from the last back.
    std::vector<way> tokens;
    int state = ways[0][n].bits < ways[1][n].bits ? 0 : 1;
    for (size_t i = n; i > 0;) {
        const way &w = ways[state][i];
        tokens.push_back(w);
        i -= w.len;
        state = w.from;
    }
    stream s;
    size_t i = 0;
    for (size_t t = tokens.size(); t-- > 0;) {
        const way &w = tokens[t];
        if (w.len == 1) {
            s.put_bit(0);
            s.out.push_back(in[i++]);
            continue;
        }
        s.put_bit(1);
        if (w.from == 0)
            s.put_bit(w.repeat);
        if (!w.repeat) {
            unsigned d = w.dist - 1;
            s.put_number((d >> 8) + 1);
            s.out.push_back((unsigned char)(d & 0xFF));
        }
        s.put_number(w.len - 1);
        i += w.len;
    }
    return s.out;
}

// Unpacks as the stub does.
std::vector<unsigned char> unpack(const std::vector<unsigned char> &tokens,
                                  size_t size)
{
    std::vector<unsigned char> out;
    size_t at = 0;
    unsigned bits = 0, left = 0;
    bool over = false;
    auto byte = [&]() -> unsigned {
        if (at < tokens.size())
            return tokens[at++];
        over = true;
        return 0;
    };
    auto bit = [&]() -> unsigned {
        if (left == 0) {
            bits = byte();
            left = 8;
        }
        left--;
        return bits >> left & 1;
    };
    bool after_literal = false;
    unsigned d = 0;
    while (out.size() < size && !over) {
        if (!bit()) {
            out.push_back((unsigned char)byte());
            after_literal = true;
            continue;
        }
        auto number = [&]() -> unsigned {
            unsigned v = 1;
            while (!bit() && !over)
                v = v << 1 | bit();
            return v;
        };
        if (!after_literal || !bit()) {
            d = number() - 1;
            d = (d << 8 | byte()) + 1;
        }
        after_literal = false;
        unsigned len = number() + 1;
        if (d == 0 || d > out.size())
            break;
        for (; len > 0; len--)
            out.push_back(out[out.size() - d]);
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
    if (argc != 4) {
        std::fprintf(stderr, "usage: compack STUB IMAGE OUT\n");
        return 2;
    }
    for (int i = 1; i <= 2; i++)
        if (!read_file(argv[i], i == 1 ? stub : image)) {
            std::perror(argv[i]);
            return 1;
        }
    // The stub begins with a short jump over its size and three words,
    // zero until filled in.
    bool stub_ok = stub.size() >= 10 && stub[0] == 0xEB &&
                   (size_t)(stub[2] | stub[3] << 8) == stub.size();
    for (size_t i = 4; stub_ok && i < 10; i++)
        stub_ok = stub[i] == 0;
    if (!stub_ok || image.empty()) {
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
    put_word(out, 4, (unsigned)delta);
    put_word(out, 6, (unsigned)out.size());
    put_word(out, 8, (unsigned)(LOAD + image.size()));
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
