/*
 * Turns values into bytes and back, and builds method calls and their answers on top of that. The
 * writer appends a type byte and then the content, recursing into lists and maps; the reader walks
 * the same layout with a single position and gives up on the whole input at the first thing that
 * does not fit. Calls and answers are ordinary lists, so they go through the same encode and
 * decode and then have their shape checked.
 */
#include "engine/message_codec.h"

#include <bit>
#include <cstring>
#include <sstream>

namespace engine {

const Value *Value::find(const std::string &key) const
{
    const auto *map = get<Map>();
    if (map == nullptr)
        return nullptr;
    const auto found = map->find(key);
    return found == map->end() ? nullptr : &found->second;
}

// A list converts only when each element is an integer from 0 to 255: [1, 255] gives two bytes,
// while [1, 256] and [1, 2.0] give nothing. An empty list gives an empty array, which is not the
// same as nothing.
std::optional<Bytes> Value::asBytes() const
{
    if (const auto *bytes = get<Bytes>())
        return *bytes;
    const auto *list = get<List>();
    if (list == nullptr)
        return std::nullopt;
    Bytes bytes;
    bytes.reserve(list->size());
    for (const auto &entry : *list) {
        const auto *number = entry.get<std::int64_t>();
        if (number == nullptr || *number < 0 || *number > 255)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(*number));
    }
    return bytes;
}

namespace {

// Appends the readable form to the stream, calling itself for the elements of lists and maps. Text
// is written without quotes, so the string 1 and the integer 1 look alike; the result is for
// reading, not for parsing back.
void describe(std::ostringstream &out, const Value &value)
{
    std::visit(
        [&out](const auto &held) {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out << "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                out << (held ? "true" : "false");
            } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, double>) {
                out << held;
            } else if constexpr (std::is_same_v<T, std::string>) {
                out << held;
            } else if constexpr (std::is_same_v<T, Bytes>) {
                out << "[";
                // Without the conversion to int the stream would print the byte as a character.
                for (std::size_t i = 0; i < held.size(); ++i)
                    out << (i ? ", " : "") << int(held[i]);
                out << "]";
            } else if constexpr (std::is_same_v<T, List>) {
                out << "[";
                for (std::size_t i = 0; i < held.size(); ++i) {
                    out << (i ? ", " : "");
                    describe(out, held[i]);
                }
                out << "]";
            } else {
                out << "{";
                bool first = true;
                for (const auto &[key, entry] : held) {
                    out << (first ? "" : ", ") << key << ": ";
                    describe(out, entry);
                    first = false;
                }
                out << "}";
            }
        },
        value.variant());
}

// The type byte in front of each encoded value. Writer and Reader must agree on these numbers, and
// the reader rejects a byte that is not listed. A bool has no content after its type byte, because
// the two types are its two values.
enum Type : std::uint8_t {
    Null = 0,
    True = 1,
    False = 2,
    Int64 = 4,
    Float64 = 6,
    String = 7,
    ByteArray = 8,
    ListType = 12,
    MapType = 13,
};

// Collects the encoded form in out, which encode() then moves away. Containers are written depth
// first: type, count, then each element as a complete value of its own.
class Writer {
public:
    void byte(std::uint8_t value) { out.push_back(value); }
    // Lowest byte first, whatever the byte order of the machine: fixed(0x0102, 2) appends 02 and
    // then 01.
    void fixed(std::uint64_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            byte(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    // The first byte is either the size itself or a marker for the width that follows. 253 is
    // written as FD, 254 as FE FE 00, and 65536 as FF 00 00 01 00.
    void size(std::size_t value)
    {
        if (value < 254) {
            byte(static_cast<std::uint8_t>(value));
        } else if (value <= 0xFFFF) {
            byte(254);
            fixed(value, 2);
        } else {
            byte(255);
            fixed(value, 4);
        }
    }
    void raw(const void *data, std::size_t length)
    {
        const auto *bytes = static_cast<const std::uint8_t *>(data);
        out.insert(out.end(), bytes, bytes + length);
    }
    void write(const Value &value)
    {
        std::visit(
            [this](const auto &held) {
                using T = std::decay_t<decltype(held)>;
                if constexpr (std::is_same_v<T, std::monostate>) {
                    byte(Null);
                } else if constexpr (std::is_same_v<T, bool>) {
                    byte(held ? True : False);
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    byte(Int64);
                    fixed(static_cast<std::uint64_t>(held), 8);
                } else if constexpr (std::is_same_v<T, double>) {
                    byte(Float64);
                    // The bit pattern is kept as it is, so the reader restores the same double
                    // without rounding.
                    fixed(std::bit_cast<std::uint64_t>(held), 8);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    byte(String);
                    size(held.size());
                    raw(held.data(), held.size());
                } else if constexpr (std::is_same_v<T, Bytes>) {
                    byte(ByteArray);
                    size(held.size());
                    raw(held.data(), held.size());
                } else if constexpr (std::is_same_v<T, List>) {
                    byte(ListType);
                    size(held.size());
                    for (const auto &entry : held)
                        write(entry);
                } else {
                    byte(MapType);
                    size(held.size());
                    for (const auto &[key, entry] : held) {
                        // A key is written as a full string value with its own type byte, which is
                        // why the reader can read it with value() and then check its type.
                        write(Value(key));
                        write(entry);
                    }
                }
            },
            value.variant());
    }

    Bytes out;
};

// Reads from a span it does not own, so the bytes must stay alive while it works. The values it
// returns hold copies and do not depend on the span afterwards.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes)
        : _bytes(bytes)
    {}

    bool atEnd() const { return _position == _bytes.size(); }

    // Reads one value at the current position and moves past it. After a failure the position may
    // be anywhere inside the value, so the reader is not to be used further; a failure in a nested
    // value makes the outer ones fail too.
    std::optional<Value> value(int depth)
    {
        // The outermost value has depth 0, so a value inside 64 nested lists is still read and one
        // inside 65 is refused.
        if (depth > codec::maxDepth)
            return std::nullopt;
        const auto type = byte();
        if (!type)
            return std::nullopt;
        switch (*type) {
        case Null:
            return Value();
        case True:
            return Value(true);
        case False:
            return Value(false);
        case Int64: {
            const auto number = fixed(8);
            if (!number)
                return std::nullopt;
            return Value(static_cast<std::int64_t>(*number));
        }
        case Float64: {
            const auto number = fixed(8);
            if (!number)
                return std::nullopt;
            return Value(std::bit_cast<double>(*number));
        }
        case String: {
            const auto span = block();
            if (!span)
                return std::nullopt;
            return Value(std::string(span->begin(), span->end()));
        }
        case ByteArray: {
            const auto span = block();
            if (!span)
                return std::nullopt;
            return Value(Bytes(span->begin(), span->end()));
        }
        case ListType: {
            const auto count = size();
            // Every element takes at least one byte.
            if (!count || *count > remaining())
                return std::nullopt;
            List list;
            list.reserve(*count);
            for (std::size_t i = 0; i < *count; ++i) {
                auto entry = value(depth + 1);
                if (!entry)
                    return std::nullopt;
                list.push_back(std::move(*entry));
            }
            return Value(std::move(list));
        }
        case MapType: {
            const auto count = size();
            // An entry needs at least two bytes, one for the key and one for its value. Halving
            // what remains, rather than doubling the count, keeps the comparison free of overflow.
            if (!count || *count > remaining() / 2)
                return std::nullopt;
            Map map;
            for (std::size_t i = 0; i < *count; ++i) {
                auto key = value(depth + 1);
                // A key of another type fails the whole input, since Map holds text keys only.
                if (!key || !key->is<std::string>())
                    return std::nullopt;
                auto entry = value(depth + 1);
                if (!entry)
                    return std::nullopt;
                // When a key occurs twice, the later entry wins.
                map.insert_or_assign(*key->get<std::string>(), std::move(*entry));
            }
            return Value(std::move(map));
        }
        default:
            return std::nullopt;
        }
    }

private:
    // The position never passes the end, because each read checks the length first; the
    // subtraction therefore cannot wrap around.
    std::size_t remaining() const { return _bytes.size() - _position; }

    std::optional<std::uint8_t> byte()
    {
        if (_position >= _bytes.size())
            return std::nullopt;
        return _bytes[_position++];
    }
    // Checks that all the bytes are there before it takes the first, so the loop needs no check of
    // its own.
    std::optional<std::uint64_t> fixed(int count)
    {
        if (remaining() < static_cast<std::size_t>(count))
            return std::nullopt;
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i)
            value |= std::uint64_t{_bytes[_position++]} << (8 * i);
        return value;
    }
    // Reverses Writer::size(). The wider forms are also accepted for small sizes: FE 05 00 reads
    // as 5, although the writer would produce 05.
    std::optional<std::size_t> size()
    {
        const auto first = byte();
        if (!first)
            return std::nullopt;
        if (*first < 254)
            return *first;
        const auto wide = fixed(*first == 254 ? 2 : 4);
        if (!wide)
            return std::nullopt;
        return static_cast<std::size_t>(*wide);
    }
    // Reads a size and then that many bytes. The result is a view into the input, which the
    // callers copy into their own string or byte array.
    std::optional<std::span<const std::uint8_t>> block()
    {
        const auto length = size();
        if (!length || *length > remaining())
            return std::nullopt;
        const auto span = _bytes.subspan(_position, *length);
        _position += *length;
        return span;
    }

    std::span<const std::uint8_t> _bytes;
    std::size_t _position = 0;
};

} // namespace

std::string Value::toString() const
{
    std::ostringstream out;
    describe(out, *this);
    return out.str();
}

namespace codec {

Bytes encode(const Value &value)
{
    Writer writer;
    writer.write(value);
    // A member of a local object is not moved by a plain return, so without std::move the buffer
    // would be copied.
    return std::move(writer.out);
}

std::optional<Value> decode(std::span<const std::uint8_t> bytes)
{
    Reader reader(bytes);
    auto value = reader.value(0);
    // Bytes left over are an error as well: 00 decodes to null, but 00 00 gives nothing.
    if (!value || !reader.atEnd())
        return std::nullopt;
    return value;
}

Bytes encodeMethodCall(const std::string &method, const Value &arguments)
{
    return encode(Value(List{Value(method), arguments}));
}

std::optional<MethodCall> decodeMethodCall(std::span<const std::uint8_t> bytes)
{
    const auto value = decode(bytes);
    const auto *list = value ? value->get<List>() : nullptr;
    // Exactly two elements are required, so a call without arguments still carries a null in
    // second place.
    if (list == nullptr || list->size() != 2 || !(*list)[0].is<std::string>())
        return std::nullopt;
    return MethodCall{*(*list)[0].get<std::string>(), (*list)[1]};
}

Bytes encodeSuccess(const Value &result)
{
    return encode(Value(List{Value(0), result}));
}

Bytes encodeError(const std::string &code, const std::string &message)
{
    // The last element is the place for details; it is sent as null, and decodeResult() does not
    // look at it.
    return encode(Value(List{Value(1), Value(code), Value(message), Value()}));
}

// Sorts an answer into one of three outcomes: not implemented, success, or error. It does not fail
// itself: an answer that cannot be understood becomes an error with a code of its own.
MethodResult decodeResult(const std::optional<Bytes> &answer)
{
    MethodResult result;
    // An empty answer differs from a null result, which encodeSuccess() writes as a list of twelve
    // bytes.
    if (!answer || answer->empty()) {
        result.notImplemented = true;
        return result;
    }
    const auto value = decode(*answer);
    const auto *list = value ? value->get<List>() : nullptr;
    const auto *kind = list && !list->empty() ? (*list)[0].get<std::int64_t>() : nullptr;
    if (kind != nullptr && *kind == 0 && list->size() == 2) {
        result.success = true;
        result.result = (*list)[1];
        return result;
    }
    // The details may be absent, so three elements are enough. A code or message that is not text
    // becomes an empty string, and the answer still counts as an error.
    if (kind != nullptr && *kind == 1 && list->size() >= 3) {
        result.errorCode = (*list)[1].get<std::string>() ? *(*list)[1].get<std::string>() : "";
        result.errorMessage = (*list)[2].get<std::string>() ? *(*list)[2].get<std::string>() : "";
        return result;
    }
    result.errorCode = "malformed-answer";
    result.errorMessage = "the answer is not a method result";
    return result;
}

} // namespace codec
} // namespace engine
