#pragma once
// The record codec. Every stored record is declared once as a field list:
//
//   struct MaskData {
//     uint64_t id = 0; bool enabled = false; TileList tiles;
//     static constexpr const char* wire_name = "MaskData";
//     static constexpr auto wire_fields() {
//       return std::tuple{field(&MaskData::id, "id"), field(&MaskData::enabled, "enabled"),
//                         field(&MaskData::tiles, "tiles")};
//     }
//   };
//
// and that one list drives encoding (`encode_record`), bounded decoding
// (`decode_record`, `decode_slice`), the encoded size (`encoded_size`) and
// bitwise comparison (`wire_equal`, floats by bit pattern). A field may carry
// the format version that introduced it (`field(&R::x, "x", 42)`): writing or
// reading a record for an older version skips it and leaves its default. That
// is the version table: a version's layout is the fields whose version is not
// above it, in declaration order.
//
// Wire forms: fixed-width little-endian integers, IEEE bit patterns, bool and
// option tag bytes (0/1), u64 counts before strings, byte strings and lists,
// u32 indexes before variants, records as their fields back to back.
//
// Threading: pure functions over the values and the sink/reader handed in.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "document/format/byte_sink.h"
#include "document/format/record_reader.h"

namespace tamsel::format {

// The newest format version, the one the container writes.
inline constexpr uint32_t kCurrentFormatVersion = 70;
// The oldest version this build reads: the first stored as the current
// document record. Saving never goes below it.
inline constexpr uint32_t kOldestReadableFormatVersion = 29;

struct WireContext {
  uint32_t version = kCurrentFormatVersion;
};

template <class C, class T>
struct FieldDesc {
  T C::*ptr;
  const char* name;
  uint32_t since;
};

template <class C, class T>
constexpr FieldDesc<C, T> field(T C::*ptr, const char* name, uint32_t since = 0) {
  return {ptr, name, since};
}

template <class T>
concept WireRecord = requires { T::wire_fields(); };

// An enumeration stored as its u32 variant index, with N variants.
template <uint32_t N>
struct WireIndex {
  uint32_t value = 0;
  friend bool operator==(const WireIndex&, const WireIndex&) = default;
};

template <class T>
struct Codec;

template <class T>
inline Status encode_value(const T& v, ByteSink& sink, const WireContext& ctx) {
  return Codec<T>::encode(v, sink, ctx);
}
template <class T>
inline Status decode_value(RecordReader& r, T& out, const WireContext& ctx) {
  return Codec<T>::decode(r, out, ctx);
}
template <class T>
inline bool equal_value(const T& a, const T& b) {
  return Codec<T>::equal(a, b);
}

// Fixed-width numbers.
template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_floating_point_v<T>
struct Codec<T> {
  using U = std::conditional_t<sizeof(T) == 1, uint8_t,
                               std::conditional_t<sizeof(T) == 2, uint16_t,
                                                  std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
  static Status encode(const T& v, ByteSink& sink, const WireContext&) {
    U u = std::bit_cast<U>(v);
    uint8_t b[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
    return sink.write(b, sizeof(T));
  }
  static Status decode(RecordReader& r, T& out, const WireContext&) {
    uint8_t b[sizeof(T)];
    if (auto s = r.read_exact(b, sizeof(T)); !s) return s;
    U u = 0;
    for (size_t i = sizeof(T); i-- > 0;) u = static_cast<U>(u << 8 | b[i]);
    out = std::bit_cast<T>(u);
    return ok_status();
  }
  static bool equal(const T& a, const T& b) { return std::bit_cast<U>(a) == std::bit_cast<U>(b); }
};

template <>
struct Codec<bool> {
  static Status encode(const bool& v, ByteSink& sink, const WireContext&) {
    uint8_t b = v ? 1 : 0;
    return sink.write(&b, 1);
  }
  static Status decode(RecordReader& r, bool& out, const WireContext&) {
    auto b = r.read_bool();
    if (!b) return b.error();
    out = *b;
    return ok_status();
  }
  static bool equal(bool a, bool b) { return a == b; }
};

template <uint32_t N>
struct Codec<WireIndex<N>> {
  static Status encode(const WireIndex<N>& v, ByteSink& sink, const WireContext& ctx) {
    return Codec<uint32_t>::encode(v.value, sink, ctx);
  }
  static Status decode(RecordReader& r, WireIndex<N>& out, const WireContext&) {
    auto i = r.read_variant_index(N);
    if (!i) return i.error();
    out.value = *i;
    return ok_status();
  }
  static bool equal(const WireIndex<N>& a, const WireIndex<N>& b) { return a == b; }
};

inline Status encode_length(uint64_t n, ByteSink& sink) {
  return Codec<uint64_t>::encode(n, sink, WireContext{});
}

template <>
struct Codec<std::string> {
  static Status encode(const std::string& v, ByteSink& sink, const WireContext&) {
    if (auto s = encode_length(v.size(), sink); !s) return s;
    return sink.write(reinterpret_cast<const uint8_t*>(v.data()), v.size());
  }
  static Status decode(RecordReader& r, std::string& out, const WireContext&) {
    return r.read_string(out);
  }
  static bool equal(const std::string& a, const std::string& b) { return a == b; }
};

// Byte strings (and lists of u8, which have the same bytes).
template <>
struct Codec<Bytes> {
  static Status encode(const Bytes& v, ByteSink& sink, const WireContext&) {
    if (auto s = encode_length(v.size(), sink); !s) return s;
    return sink.write(v.data(), v.size());
  }
  static Status decode(RecordReader& r, Bytes& out, const WireContext&) { return r.read_bytes(out); }
  static bool equal(const Bytes& a, const Bytes& b) { return a == b; }
};

template <class T>
struct Codec<std::vector<T>> {
  static Status encode(const std::vector<T>& v, ByteSink& sink, const WireContext& ctx) {
    if (auto s = encode_length(v.size(), sink); !s) return s;
    for (const T& e : v) {
      if (auto s = encode_value(e, sink, ctx); !s) return s;
    }
    return ok_status();
  }
  static Status decode(RecordReader& r, std::vector<T>& out, const WireContext& ctx) {
    auto n = r.read_u64();
    if (!n) return n.error();
    std::vector<T> list;
    // A stored count never reserves more than 1 MiB of elements ahead of data.
    constexpr uint64_t kMaxAhead = std::max<uint64_t>(1, kMaxReserveBytes / sizeof(T));
    list.reserve(static_cast<size_t>(std::min<uint64_t>(*n, kMaxAhead)));
    for (uint64_t i = 0; i < *n; ++i) {
      list.emplace_back();
      if (auto s = decode_value(r, list.back(), ctx); !s) return s;
    }
    out = std::move(list);
    return ok_status();
  }
  static bool equal(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (!equal_value(a[i], b[i])) return false;
    }
    return true;
  }
};

template <class T>
struct Codec<std::optional<T>> {
  static Status encode(const std::optional<T>& v, ByteSink& sink, const WireContext& ctx) {
    uint8_t tag = v.has_value() ? 1 : 0;
    if (auto s = sink.write(&tag, 1); !s) return s;
    return v ? encode_value(*v, sink, ctx) : ok_status();
  }
  static Status decode(RecordReader& r, std::optional<T>& out, const WireContext& ctx) {
    auto tag = r.read_option_tag();
    if (!tag) return tag.error();
    if (!*tag) {
      out.reset();
      return ok_status();
    }
    out.emplace();
    if (auto s = decode_value(r, *out, ctx); !s) {
      out.reset();
      return s;
    }
    return ok_status();
  }
  static bool equal(const std::optional<T>& a, const std::optional<T>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || equal_value(*a, *b);
  }
};

template <class T, size_t N>
struct Codec<std::array<T, N>> {
  static Status encode(const std::array<T, N>& v, ByteSink& sink, const WireContext& ctx) {
    for (const T& e : v) {
      if (auto s = encode_value(e, sink, ctx); !s) return s;
    }
    return ok_status();
  }
  static Status decode(RecordReader& r, std::array<T, N>& out, const WireContext& ctx) {
    for (T& e : out) {
      if (auto s = decode_value(r, e, ctx); !s) return s;
    }
    return ok_status();
  }
  static bool equal(const std::array<T, N>& a, const std::array<T, N>& b) {
    for (size_t i = 0; i < N; ++i) {
      if (!equal_value(a[i], b[i])) return false;
    }
    return true;
  }
};

template <class... Ts>
struct Codec<std::tuple<Ts...>> {
  using Tup = std::tuple<Ts...>;
  static Status encode(const Tup& v, ByteSink& sink, const WireContext& ctx) {
    Status st;
    std::apply([&](const auto&... e) { (void)((st = encode_value(e, sink, ctx), st.ok()) && ...); }, v);
    return st;
  }
  static Status decode(RecordReader& r, Tup& out, const WireContext& ctx) {
    Status st;
    std::apply([&](auto&... e) { (void)((st = decode_value(r, e, ctx), st.ok()) && ...); }, out);
    return st;
  }
  static bool equal(const Tup& a, const Tup& b) {
    return [&]<size_t... I>(std::index_sequence<I...>) {
      return (equal_value(std::get<I>(a), std::get<I>(b)) && ...);
    }(std::index_sequence_for<Ts...>{});
  }
};

template <class A, class B>
struct Codec<std::pair<A, B>> {
  static Status encode(const std::pair<A, B>& v, ByteSink& sink, const WireContext& ctx) {
    if (auto s = encode_value(v.first, sink, ctx); !s) return s;
    return encode_value(v.second, sink, ctx);
  }
  static Status decode(RecordReader& r, std::pair<A, B>& out, const WireContext& ctx) {
    if (auto s = decode_value(r, out.first, ctx); !s) return s;
    return decode_value(r, out.second, ctx);
  }
  static bool equal(const std::pair<A, B>& a, const std::pair<A, B>& b) {
    return equal_value(a.first, b.first) && equal_value(a.second, b.second);
  }
};

// A variant without content.
template <>
struct Codec<std::monostate> {
  static Status encode(const std::monostate&, ByteSink&, const WireContext&) { return ok_status(); }
  static Status decode(RecordReader&, std::monostate&, const WireContext&) { return ok_status(); }
  static bool equal(const std::monostate&, const std::monostate&) { return true; }
};

// Tagged values: u32 variant index, then the chosen alternative.
template <class... Ts>
struct Codec<std::variant<Ts...>> {
  using V = std::variant<Ts...>;
  static constexpr uint32_t kCount = sizeof...(Ts);
  static Status encode(const V& v, ByteSink& sink, const WireContext& ctx) {
    if (auto s = Codec<uint32_t>::encode(static_cast<uint32_t>(v.index()), sink, ctx); !s) return s;
    return std::visit([&](const auto& alt) { return encode_value(alt, sink, ctx); }, v);
  }
  static Status decode(RecordReader& r, V& out, const WireContext& ctx) {
    auto idx = r.read_variant_index(kCount);
    if (!idx) return idx.error();
    return decode_alt(r, out, ctx, *idx, std::index_sequence_for<Ts...>{});
  }
  static bool equal(const V& a, const V& b) {
    if (a.index() != b.index()) return false;
    return equal_alt(a, b, std::index_sequence_for<Ts...>{});
  }

 private:
  template <size_t... I>
  static Status decode_alt(RecordReader& r, V& out, const WireContext& ctx, uint32_t idx,
                           std::index_sequence<I...>) {
    Status st;
    (void)((idx == I ? (st = decode_value(r, out.template emplace<I>(), ctx), true) : false) || ...);
    return st;
  }
  template <size_t... I>
  static bool equal_alt(const V& a, const V& b, std::index_sequence<I...>) {
    bool eq = false;
    (void)((a.index() == I ? (eq = equal_value(std::get<I>(a), std::get<I>(b)), true) : false) ||
           ...);
    return eq;
  }
};

// Records: the declared fields in order, those newer than the context's
// version left out. Kept as a named template so a large record can declare
// its Codec once (TAMSEL_COMPILED_RECORD) and be compiled in one file.
template <WireRecord R>
struct RecordCodec {
  static Status encode(const R& v, ByteSink& sink, const WireContext& ctx) {
    Status st;
    std::apply(
        [&](const auto&... f) {
          (void)(((f.since > ctx.version ? true
                                         : (st = encode_value(v.*(f.ptr), sink, ctx), st.ok()))) &&
                 ...);
        },
        R::wire_fields());
    return st;
  }
  static Status decode(RecordReader& r, R& out, const WireContext& ctx) {
    Status st;
    std::apply(
        [&](const auto&... f) {
          (void)(((f.since > ctx.version ? true
                                         : (st = decode_value(r, out.*(f.ptr), ctx), st.ok()))) &&
                 ...);
        },
        R::wire_fields());
    return st;
  }
  static bool equal(const R& a, const R& b) {
    return std::apply([&](const auto&... f) { return (equal_value(a.*(f.ptr), b.*(f.ptr)) && ...); },
                      R::wire_fields());
  }
};

template <WireRecord R>
struct Codec<R> : RecordCodec<R> {};

// Declares the codec of record R without its body; one source file then
// defines it with TAMSEL_DEFINE_COMPILED_RECORD(R). Every other file calls
// the compiled functions instead of instantiating the whole field tree.
#define TAMSEL_COMPILED_RECORD(R)                                            \
  template <>                                                                \
  struct Codec<R> {                                                          \
    static Status encode(const R& v, ByteSink& sink, const WireContext& ctx); \
    static Status decode(RecordReader& r, R& out, const WireContext& ctx);   \
    static bool equal(const R& a, const R& b);                               \
  }
#define TAMSEL_DEFINE_COMPILED_RECORD(R)                                            \
  Status Codec<R>::encode(const R& v, ByteSink& sink, const WireContext& ctx) {     \
    return RecordCodec<R>::encode(v, sink, ctx);                                    \
  }                                                                                 \
  Status Codec<R>::decode(RecordReader& r, R& out, const WireContext& ctx) {        \
    return RecordCodec<R>::decode(r, out, ctx);                                     \
  }                                                                                 \
  bool Codec<R>::equal(const R& a, const R& b) { return RecordCodec<R>::equal(a, b); }

// Declares a large record's construction, copies, moves and destruction
// without their bodies, inside the record; one source file compiles them with
// TAMSEL_DEFINE_RECORD_SPECIAL_MEMBERS(R). Left implicit, every file that
// copies or destroys the record would compile them for its whole tree of
// nested records.
#define TAMSEL_RECORD_SPECIAL_MEMBERS(R) \
  R();                                   \
  ~R();                                  \
  R(const R&);                           \
  R(R&&) noexcept;                       \
  R& operator=(const R&);                \
  R& operator=(R&&) noexcept
#define TAMSEL_DEFINE_RECORD_SPECIAL_MEMBERS(R)   \
  R::R() = default;                               \
  R::~R() = default;                              \
  R::R(const R&) = default;                       \
  R::R(R&&) noexcept = default;                   \
  R& R::operator=(const R&) = default;            \
  R& R::operator=(R&&) noexcept = default;

// Entry points.

template <class T>
Status encode_record(const T& v, ByteSink& sink, const WireContext& ctx = {}) {
  return encode_value(v, sink, ctx);
}

template <class T>
Bytes encode_to_bytes(const T& v, const WireContext& ctx = {}) {
  VectorSink sink;
  (void)encode_value(v, sink, ctx);  // a vector sink never fails
  return sink.take();
}

template <class T>
uint64_t encoded_size(const T& v, const WireContext& ctx = {}) {
  CountingSink sink;
  (void)encode_value(v, sink, ctx);
  return sink.count();
}

template <class T>
bool wire_equal(const T& a, const T& b) {
  return equal_value(a, b);
}

// Stream form: decodes one T; whatever follows is left to the caller.
template <class T>
Result<T> decode_record(RecordReader& r, const WireContext& ctx = {}) {
  T out{};
  if (auto s = decode_value(r, out, ctx); !s) return s.error();
  return out;
}

// Slice form: the budget is the slice's length and bytes left over fail with
// "Slice had bytes remaining after deserialization".
template <class T>
Result<T> decode_slice(std::span<const uint8_t> bytes, const WireContext& ctx = {}) {
  RecordReader r(bytes);
  T out{};
  if (auto s = decode_value(r, out, ctx); !s) return s.error();
  if (auto s = r.finish_slice(); !s) return s.error();
  return out;
}

}  // namespace tamsel::format
