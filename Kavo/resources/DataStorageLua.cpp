/*
 * Converts between Lua values and the text form in which DataStorage holds its entries. Reads
 * build a new Lua table from what the storage returns, so replacing entries of that table leaves
 * the record as it was. Writes of simple values go the other way: ToTexts walks the table, a
 * converter checks each value and turns it into text, and only the finished list reaches the
 * storage. A wrong value throws std::invalid_argument on the way, so the old entry under the key
 * stays untouched.
 */
#include "Kavo/resources/DataStorageLua.h"

#include "Kavo/application/MathHelpers.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace Kavo
{

namespace DataStorageLua
{

namespace
{

// Beyond 2^53 a double no longer tells whole numbers apart.
const double largestExactWhole = 9007199254740992.0;

template <typename T> luabind::object ToTable(lua_State* L, const std::vector<T>& values)
{
    luabind::object table = luabind::newtable(L);
    int index = 1;
    for (const T& value : values)
        table[index++] = value;
    return table;
}

void CheckType(const luabind::object& value, int type, const char* what)
{
    if (luabind::type(value) != type)
        throw std::invalid_argument(std::string("the table holds a value that is not ") + what);
}

// The keys play no part: a table {x = 1, y = 2} gives two texts just as {1, 2} does.
template <typename Convert> DataStorage::StringList ToTexts(const luabind::object& table, Convert convert)
{
    if (luabind::type(table) != LUA_TTABLE)
        throw std::invalid_argument("a table is expected");
    DataStorage::StringList texts;
    for (luabind::iterator it(table), end; it != end; ++it)
        texts.push_back(convert(luabind::object(*it)));
    return texts;
}

std::string NumberOf(const luabind::object& value)
{
    CheckType(value, LUA_TNUMBER, "a number");
    return NumberText(luabind::object_cast<double>(value));
}

} // namespace

// Whole numbers up to 2^53 go through long long, so 1234567 keeps all its digits and 3.0 becomes
// "3". The rest, such as 2.5, infinities or larger values, are narrowed to float first, which
// keeps about seven significant digits.
std::string NumberText(double number)
{
    if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) <= largestExactWhole)
        return std::to_string(static_cast<long long>(number));
    return ToString(static_cast<float>(number));
}

void SetNumber(DataStorage& storage, const std::string& key, double number)
{
    storage.Set(key, NumberText(number));
}

void SetNumber(DataStorage& storage, const std::string& key, double number, double defaultValue)
{
    // The comparison is exact and made before any conversion to text. A value equal to the default
    // leaves no entry, so a later read falls back on the default its caller passes.
    if (number == defaultValue)
        storage.Remove(key);
    else
        SetNumber(storage, key, number);
}

luabind::object GetAttributes(lua_State* L, const DataStorage& storage)
{
    luabind::object table = luabind::newtable(L);
    for (const auto& entry : storage.GetStrings())
        table[entry.first] = entry.second;
    return table;
}

luabind::object GetArray(lua_State* L, const DataStorage& storage, const std::string& key)
{
    return ToTable(L, storage.GetArray(key));
}

luabind::object GetIntArray(lua_State* L, const DataStorage& storage, const std::string& key)
{
    return ToTable(L, storage.GetIntArray(key));
}

luabind::object GetFloatArray(lua_State* L, const DataStorage& storage, const std::string& key)
{
    return ToTable(L, storage.GetFloatArray(key));
}

luabind::object GetBoolArray(lua_State* L, const DataStorage& storage, const std::string& key)
{
    luabind::object table = luabind::newtable(L);
    int index = 1;
    for (bool value : storage.GetBoolArray(key))
        table[index++] = value;
    return table;
}

luabind::object GetDataArray(lua_State* L, const DataStorage& storage, const std::string& key)
{
    return ToTable(L, storage.GetDataArray(key));
}

void SetArray(DataStorage& storage, const std::string& key, const luabind::object& table)
{
    storage.SetArray(key, ToTexts(table, [](const luabind::object& value) {
        // Numbers are tested first, so a list may mix them with strings: {5, "a"} is stored as "5"
        // and "a". A boolean or a nested table fails the string check and throws.
        if (luabind::type(value) == LUA_TNUMBER)
            return NumberOf(value);
        CheckType(value, LUA_TSTRING, "a string");
        return luabind::object_cast<std::string>(value);
    }));
}

void SetIntArray(DataStorage& storage, const std::string& key, const luabind::object& table)
{
    storage.SetArray(key, ToTexts(table, [](const luabind::object& value) {
        CheckType(value, LUA_TNUMBER, "a number");
        const double number = luabind::object_cast<double>(value);
        // The range check must come before int(number), because converting a double outside the
        // int range is undefined behaviour.
        if (!IsIntInRange(number, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))
            throw std::invalid_argument("the table holds a number that is not a whole number within the int range");
        return std::to_string(int(number));
    }));
}

void SetFloatArray(DataStorage& storage, const std::string& key, const luabind::object& table)
{
    storage.SetArray(key, ToTexts(table, NumberOf));
}

void SetBoolArray(DataStorage& storage, const std::string& key, const luabind::object& table)
{
    storage.SetArray(key, ToTexts(table, [](const luabind::object& value) {
        CheckType(value, LUA_TBOOLEAN, "a boolean");
        return std::string(luabind::object_cast<bool>(value) ? "true" : "false");
    }));
}

void SetDataArray(DataStorage& storage, const std::string& key, const luabind::object& table)
{
    if (luabind::type(table) != LUA_TTABLE)
        throw std::invalid_argument("a table is expected");
    DataStorage::DataList records;
    for (luabind::iterator it(table), end; it != end; ++it)
    {
        luabind::object value(*it);
        const DataStorage* record = luabind::object_cast_nothrow<const DataStorage*>(value).get_value_or(nullptr);
        if (!record)
            throw std::invalid_argument("the table holds a value that is not a DataStorage");
        // The list takes its own deep copy, so later changes a script makes to its record do not
        // reach the stored array.
        records.push_back(*record);
    }
    storage.SetDataArray(key, records);
}

} // namespace DataStorageLua

} // namespace Kavo
