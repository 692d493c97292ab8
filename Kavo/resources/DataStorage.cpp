/*
 * Holds one record of a model's data as four key-sorted lists: texts, text arrays, shared child
 * records and arrays of records. Typed getters convert the stored text on each call and setters
 * turn values into text. Lookups are binary searches, so the lists must stay sorted: inserts go to
 * their place, and ReadXML sorts after loading. A nested record asks its parent for the path of
 * the owning model, which error messages and relative paths need; code that replaces nested
 * records must therefore link the new ones with BindChildren and detach the shared ones it drops.
 */
#include "Kavo/resources/DataStorage.h"

#include "Kavo/application/Log.h"
#include "Kavo/application/StringHelpers.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/Model.h"
#include "Kavo/resources/ModelManager.h"

#include <boost/lexical_cast.hpp>
#include <boost/make_shared.hpp>
#include <pugixml.hpp>

#include <algorithm>

namespace Kavo
{

namespace
{

// Finds the first entry with the key. lower_bound gives the first entry not less than it, so a
// miss can land on a larger key and needs the equality check: in "a", "c" the key "b" stops at
// "c".
template <typename T> auto FindEntry(const DataStorage::Entries<T>& entries, const std::string& key)
{
    auto at = std::lower_bound(entries.begin(), entries.end(), key,
                               [](const std::pair<std::string, T>& entry, const std::string& k) { return entry.first < k; });
    return at != entries.end() && at->first == key ? at : entries.end();
}

template <typename T> const T* FindValue(const DataStorage::Entries<T>& entries, const std::string& key)
{
    auto at = FindEntry(entries, key);
    return at == entries.end() ? nullptr : &at->second;
}

// Keeps the order by inserting where the search stopped: "b" goes before "c" in "a", "c". Among
// entries with equal keys only the first is replaced.
template <typename T> T& InsertOrReplace(DataStorage::Entries<T>& entries, const std::string& key, const T& value)
{
    auto at = std::lower_bound(entries.begin(), entries.end(), key,
                               [](const std::pair<std::string, T>& entry, const std::string& k) { return entry.first < k; });
    if (at != entries.end() && at->first == key)
        at->second = value;
    else
        at = entries.insert(at, std::make_pair(key, value));
    return at->second;
}

template <typename T> bool EraseAll(DataStorage::Entries<T>& entries, const std::string& key)
{
    auto first = std::lower_bound(entries.begin(), entries.end(), key,
                                  [](const std::pair<std::string, T>& entry, const std::string& k) { return entry.first < k; });
    // Takes in the whole run of equal keys, which ReadXML can leave when a file names a key twice.
    auto last = first;
    while (last != entries.end() && last->first == key)
        ++last;
    entries.erase(first, last);
    return first != last;
}

// Stable, so of two entries with one key the earlier in the file stays first and is the one
// FindEntry returns.
template <typename T> void SortByKey(DataStorage::Entries<T>& entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const std::pair<std::string, T>& a, const std::pair<std::string, T>& b) { return a.first < b.first; });
}

bool ParseText(const std::string& text, int& value) { return boost::conversion::try_lexical_convert(text, value); }

bool ParseText(const std::string& text, float& value) { return TryStringToNumber(text, value); }

bool ParseText(const std::string& text, bool& value)
{
    // The two words are tested first because the Boost conversion takes only digits such as "1"
    // and "0"; "TRUE" or "2" fails.
    if (text == "true" || text == "false")
    {
        value = text == "true";
        return true;
    }
    return boost::conversion::try_lexical_convert(text, value);
}

bool ParseText(const std::string& text, std::uint32_t& value)
{
    return boost::conversion::try_lexical_convert(text, value);
}

std::string TextOf(bool value) { return value ? "true" : "false"; }
std::string TextOf(int value) { return std::to_string(value); }
std::string TextOf(float value) { return ToString(value); }

template <typename T> const char* TypeName()
{
    if (std::is_same<T, int>::value)
        return "an integer";
    if (std::is_same<T, float>::value)
        return "a number";
    if (std::is_same<T, bool>::value)
        return "a boolean";
    return "an unsigned number";
}

std::size_t StringUsage(const std::string& text) { return text.capacity(); }

template <typename T> std::size_t ListUsage(const std::vector<T>& list)
{
    return sizeof(list) + list.capacity() * sizeof(T);
}

std::size_t StringListUsage(const std::vector<std::string>& list)
{
    std::size_t bytes = ListUsage(list);
    for (const std::string& text : list)
        bytes += StringUsage(text);
    return bytes;
}

// Name characters as the XML reader takes them: a letter, "_", ":" or any byte above 127 first,
// then also digits, "-" and ".".
bool IsXmlName(const std::string& key)
{
    auto isStart = [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
    };
    auto isName = [&](unsigned char c) { return isStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; };
    if (key.empty() || !isStart(static_cast<unsigned char>(key[0])))
        return false;
    return std::all_of(key.begin() + 1, key.end(), [&](char c) { return isName(static_cast<unsigned char>(c)); });
}

// The reader drops text made only of white space; inside a CDATA section it stays. (A carriage
// return is written as a character reference, which keeps such a text anyway.)
pugi::xml_node_type TextNodeType(const std::string& text)
{
    const bool onlySpace = !text.empty() && text.find_first_not_of(" \t\n") == std::string::npos;
    return onlySpace ? pugi::node_cdata : pugi::node_pcdata;
}

const std::string& EmptyString()
{
    static const std::string empty;
    return empty;
}

// Copies the records themselves, not the pointers, so a change in the copy does not reach the
// source; the copy constructor carries this down to deeper levels. Keys keep their order, so no
// sort is needed.
DataStorage::Entries<DataStorage::ChildPtr> CopyChildren(const DataStorage::Entries<DataStorage::ChildPtr>& children)
{
    DataStorage::Entries<DataStorage::ChildPtr> copies;
    copies.reserve(children.size());
    for (const auto& entry : children)
        copies.emplace_back(entry.first, boost::make_shared<DataStorage>(*entry.second));
    return copies;
}

} // namespace

// Takes hexadecimal after a lower-case "0x" and decimal otherwise; "0X1F" goes to the decimal
// conversion and fails. A bare "0x" or a non-hex digit is refused here because the result of
// HexStringToInt is used without a check.
bool ParseUnsigned(const std::string& text, std::uint32_t& value)
{
    if (text.compare(0, 2, "0x") != 0)
        return ParseText(text, value);
    if (text.size() == 2 || text.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos)
        return false;
    value = HexStringToInt(text);
    return true;
}

DataStorage::DataStorage() = default;

DataStorage::DataStorage(const pugi::xml_node& element) { ReadXML(element); }

// ownerPath is left out: a copy belongs to no model until it is linked to an owner, and
// GetOwnerPath answers an empty string until then.
DataStorage::DataStorage(const DataStorage& other)
    : strings(other.strings), stringArrays(other.stringArrays), children(CopyChildren(other.children)),
      dataArrays(other.dataArrays)
{
    BindChildren();
}

// Nested records move without being rebuilt, so their links still capture the source; BindChildren
// points them here. Being noexcept lets a vector of records move its elements when it grows
// instead of copying them.
DataStorage::DataStorage(DataStorage&& other) noexcept
    : strings(std::move(other.strings)), stringArrays(std::move(other.stringArrays)),
      children(std::move(other.children)), dataArrays(std::move(other.dataArrays))
{
    other.ownerPath = nullptr;
    BindChildren();
}

// This record keeps its own ownerPath: assignment changes the content, not the place in the tree.
DataStorage& DataStorage::operator=(const DataStorage& other)
{
    if (this != &other)
    {
        // Copied before anything is dropped: `other` may be a record this one holds.
        Entries<ChildPtr> copiedChildren = CopyChildren(other.children);
        Entries<DataList> copiedArrays = other.dataArrays;
        strings = other.strings;
        stringArrays = other.stringArrays;
        // The old children may still be held through GetSharedData, so their links to this record
        // are cut before the list lets them go.
        DetachChildren();
        children = std::move(copiedChildren);
        dataArrays = std::move(copiedArrays);
        BindChildren();
    }
    return *this;
}

DataStorage& DataStorage::operator=(DataStorage&& other) noexcept
{
    if (this != &other)
    {
        strings = std::move(other.strings);
        stringArrays = std::move(other.stringArrays);
        DetachChildren();
        children = std::move(other.children);
        dataArrays = std::move(other.dataArrays);
        other.ownerPath = nullptr;
        BindChildren();
    }
    return *this;
}

// A child held outside can outlive this record, and its link captures a bare pointer to it.
DataStorage::~DataStorage() { DetachChildren(); }

// Children are compared by content, not by pointer, and the owner link is ignored, so records of
// two different models can be equal. The four-iterator form of std::equal also handles lists of
// unequal length.
bool DataStorage::operator==(const DataStorage& other) const
{
    return strings == other.strings && stringArrays == other.stringArrays &&
           std::equal(children.begin(), children.end(), other.children.begin(), other.children.end(),
                      [](const auto& a, const auto& b) { return a.first == b.first && *a.second == *b.second; }) &&
           dataArrays == other.dataArrays;
}

// Links direct nested records only; deeper ones are linked to their own parents, so a path request
// climbs one level at a time. It must run after any step that adds nested records or moves them to
// another owner, since the link captures this record's address.
void DataStorage::BindChildren()
{
    auto provider = [this] { return GetOwnerPath(); };
    for (auto& child : children)
        child.second->ownerPath = provider;
    for (auto& array : dataArrays)
        for (DataStorage& element : array.second)
            element.ownerPath = provider;
}

// Without a key all children are detached, otherwise those under the key. Array elements are left
// alone: they are stored by value and go with their list.
void DataStorage::DetachChildren(const std::string* key)
{
    for (auto& child : children)
        if (!key || child.first == *key)
            child.second->ownerPath = nullptr;
}

std::string DataStorage::GetOwnerPath() const { return ownerPath ? ownerPath() : std::string(); }

bool DataStorage::Has(const std::string& key) const
{
    return FindValue(strings, key) || FindValue(stringArrays, key) || FindValue(children, key) ||
           FindValue(dataArrays, key);
}

bool DataStorage::IsEmpty() const
{
    return strings.empty() && stringArrays.empty() && children.empty() && dataArrays.empty();
}

// A key may stand in several lists at once, since the setters do not check the others; all four
// are cleared of it.
bool DataStorage::Remove(const std::string& key)
{
    bool removed = EraseAll(strings, key);
    // EraseAll stands before the || because short-circuiting would otherwise skip the erase once
    // something was removed.
    removed = EraseAll(stringArrays, key) || removed;
    // Must precede the erase, while the children can still be found by key.
    DetachChildren(&key);
    removed = EraseAll(children, key) || removed;
    removed = EraseAll(dataArrays, key) || removed;
    return removed;
}

void DataStorage::Clear()
{
    strings.clear();
    stringArrays.clear();
    DetachChildren();
    children.clear();
    dataArrays.clear();
}

std::size_t DataStorage::GetMemoryUsage() const
{
    std::size_t bytes = sizeof(*this) + ListUsage(strings) + ListUsage(stringArrays) + ListUsage(children) +
                        ListUsage(dataArrays);
    for (const auto& entry : strings)
        bytes += StringUsage(entry.first) + StringUsage(entry.second);
    for (const auto& entry : stringArrays)
        bytes += StringUsage(entry.first) + StringListUsage(entry.second);
    for (const auto& entry : children)
        bytes += StringUsage(entry.first) + entry.second->GetMemoryUsage();
    for (const auto& entry : dataArrays)
    {
        bytes += StringUsage(entry.first) + ListUsage(entry.second);
        for (const DataStorage& element : entry.second)
            bytes += element.GetMemoryUsage();
    }
    return bytes;
}

void DataStorage::ReportMissing(const std::string& key, const char* what) const
{
    std::string owner = GetOwnerPath();
    GetLog()->WriteError("Data of model \"" + owner + "\" has no " + what + " \"" + key + "\"");
}

void DataStorage::ReportBadText(const std::string& key, const std::string& text, const char* type) const
{
    std::string owner = GetOwnerPath();
    GetLog()->WriteError("Data of model \"" + owner + "\": \"" + key + "\" = \"" + text + "\" is not " + type);
}

// --- strings

const std::string& DataStorage::Get(const std::string& key) const
{
    if (const std::string* value = FindValue(strings, key))
        return *value;
    ReportMissing(key, "value");
    return EmptyString();
}

std::string DataStorage::Get(const std::string& key, const std::string& defaultValue) const
{
    const std::string* value = FindValue(strings, key);
    return value ? *value : defaultValue;
}

void DataStorage::Set(const std::string& key, const std::string& value) { InsertOrReplace(strings, key, value); }

// A value equal to the default is stored as an absent key, so a reader must pass the same default
// to get it back. Remove also drops arrays and child records under that key.
void DataStorage::Set(const std::string& key, const std::string& value, const std::string& defaultValue)
{
    if (value == defaultValue)
        Remove(key);
    else
        Set(key, value);
}

// --- typed values

// False when the key is missing. A text that does not convert is reported and leaves value as it was.
template <typename T> bool DataStorage::GetConverted(const std::string& key, T& value) const
{
    const std::string* text = FindValue(strings, key);
    if (!text)
        return false;
    // Converted into a local, because a failed conversion might write to its target while value
    // still holds the caller's default.
    T converted{};
    if (ParseText(*text, converted))
        value = converted;
    else
        ReportBadText(key, *text, TypeName<T>());
    // True even for bad text: the key is there and the error is already reported, so the caller
    // must not report it as missing as well.
    return true;
}

int DataStorage::GetInt(const std::string& key) const
{
    int value = 0;
    if (!GetConverted(key, value))
        ReportMissing(key, "value");
    return value;
}

// defaultValue doubles as the result: GetConverted overwrites it only on success. With default 5,
// "12" gives 12, "x" gives 5 and an error, and a missing key gives 5 silently.
int DataStorage::GetInt(const std::string& key, int defaultValue) const
{
    GetConverted(key, defaultValue);
    return defaultValue;
}

float DataStorage::GetFloat(const std::string& key) const
{
    float value = 0;
    if (!GetConverted(key, value))
        ReportMissing(key, "value");
    return value;
}

float DataStorage::GetFloat(const std::string& key, float defaultValue) const
{
    GetConverted(key, defaultValue);
    return defaultValue;
}

bool DataStorage::GetBool(const std::string& key) const
{
    bool value = false;
    if (!GetConverted(key, value))
        ReportMissing(key, "value");
    return value;
}

bool DataStorage::GetBool(const std::string& key, bool defaultValue) const
{
    GetConverted(key, defaultValue);
    return defaultValue;
}

std::uint32_t DataStorage::GetUnsigned(const std::string& key) const
{
    std::uint32_t value = 0;
    if (!GetConverted(key, value))
        ReportMissing(key, "value");
    return value;
}

std::uint32_t DataStorage::GetUnsigned(const std::string& key, std::uint32_t defaultValue) const
{
    GetConverted(key, defaultValue);
    return defaultValue;
}

// Unlike GetUnsigned it also takes hexadecimal, through ParseUnsigned. A missing key is silent; a
// bad text is reported.
std::uint32_t DataStorage::GetColor(const std::string& key, std::uint32_t defaultValue) const
{
    const std::string* text = FindValue(strings, key);
    if (!text)
        return defaultValue;
    std::uint32_t value = 0;
    if (ParseUnsigned(*text, value))
        return value;
    ReportBadText(key, *text, "a colour");
    return defaultValue;
}

void DataStorage::Set(const std::string& key, int value) { Set(key, TextOf(value)); }
void DataStorage::Set(const std::string& key, float value) { Set(key, TextOf(value)); }
void DataStorage::Set(const std::string& key, bool value) { Set(key, TextOf(value)); }

void DataStorage::Set(const std::string& key, int value, int defaultValue)
{
    value == defaultValue ? static_cast<void>(Remove(key)) : Set(key, value);
}

// The comparison is exact, so a float that differs from the default by rounding alone is still
// stored.
void DataStorage::Set(const std::string& key, float value, float defaultValue)
{
    value == defaultValue ? static_cast<void>(Remove(key)) : Set(key, value);
}

void DataStorage::Set(const std::string& key, bool value, bool defaultValue)
{
    value == defaultValue ? static_cast<void>(Remove(key)) : Set(key, value);
}

void DataStorage::SetUnsigned(const std::string& key, std::uint32_t value) { Set(key, std::to_string(value)); }

void DataStorage::SetUnsigned(const std::string& key, std::uint32_t value, std::uint32_t defaultValue)
{
    value == defaultValue ? static_cast<void>(Remove(key)) : SetUnsigned(key, value);
}

void DataStorage::SetColor(const std::string& key, std::uint32_t value) { Set(key, ToHexString(value)); }

void DataStorage::SetColor(const std::string& key, std::uint32_t value, std::uint32_t defaultValue)
{
    value == defaultValue ? static_cast<void>(Remove(key)) : SetColor(key, value);
}

// --- arrays

const DataStorage::StringList& DataStorage::GetArray(const std::string& key) const
{
    if (const StringList* values = FindValue(stringArrays, key))
        return *values;
    ReportMissing(key, "array");
    static const StringList empty;
    return empty;
}

namespace
{

template <typename T> std::vector<T> ConvertArray(const DataStorage& storage, const std::string& key)
{
    std::vector<T> result;
    for (const std::string& text : storage.GetArray(key))
    {
        T value{};
        if (!ParseText(text, value))
            GetLog()->WriteError("Data of model \"" + storage.GetOwnerPath() + "\": array \"" + key +
                                 "\" holds \"" + text + "\", which is not " + TypeName<T>());
        // Pushed even after a failure, so the result has one element for each text and indexes
        // still match: "1", "x", "3" gives three elements.
        result.push_back(value);
    }
    return result;
}

template <typename T> DataStorage::StringList ToTexts(const std::vector<T>& values)
{
    DataStorage::StringList texts;
    texts.reserve(values.size());
    for (const T& value : values)
        texts.push_back(TextOf(value));
    return texts;
}

} // namespace

std::vector<int> DataStorage::GetIntArray(const std::string& key) const { return ConvertArray<int>(*this, key); }
std::vector<float> DataStorage::GetFloatArray(const std::string& key) const { return ConvertArray<float>(*this, key); }
std::vector<bool> DataStorage::GetBoolArray(const std::string& key) const { return ConvertArray<bool>(*this, key); }

void DataStorage::SetArray(const std::string& key, const StringList& values) { InsertOrReplace(stringArrays, key, values); }
void DataStorage::SetIntArray(const std::string& key, const std::vector<int>& values) { SetArray(key, ToTexts(values)); }
void DataStorage::SetFloatArray(const std::string& key, const std::vector<float>& values) { SetArray(key, ToTexts(values)); }

void DataStorage::SetBoolArray(const std::string& key, const std::vector<bool>& values)
{
    StringList texts;
    for (bool value : values)
        texts.push_back(TextOf(value));
    SetArray(key, texts);
}

const DataStorage::DataList& DataStorage::GetDataArray(const std::string& key) const
{
    if (const DataList* values = FindValue(dataArrays, key))
        return *values;
    ReportMissing(key, "record array");
    static const DataList empty;
    return empty;
}

void DataStorage::SetDataArray(const std::string& key, const DataList& values)
{
    InsertOrReplace(dataArrays, key, values);
    // The stored elements are copies, and a copied record has no owner link.
    BindChildren();
}

// --- child records

const DataStorage& DataStorage::GetData(const std::string& key) const
{
    if (const ChildPtr* child = FindValue(children, key))
        return **child;
    // The const form cannot add the key, so it hands out one shared empty record and reports
    // nothing.
    static const DataStorage empty;
    return empty;
}

// On a non-const record this adds an empty child when the key is missing, so even a plain read can
// change what is saved. The reference is good for as long as the child stays in the list.
DataStorage& DataStorage::GetData(const std::string& key) { return *GetSharedData(key); }

// The caller becomes a co-owner: the child survives its removal here, but then answers an empty
// owner path.
DataStorage::ChildPtr DataStorage::GetSharedData(const std::string& key)
{
    if (const ChildPtr* child = FindValue(children, key))
        return *child;
    ChildPtr added = InsertOrReplace(children, key, boost::make_shared<DataStorage>());
    BindChildren();
    return added;
}

void DataStorage::Set(const std::string& key, const DataStorage& child)
{
    // An existing child is filled in place, so holders of its pointer or reference see the new
    // content.
    if (const ChildPtr* existing = FindValue(children, key))
        **existing = child;
    else
        InsertOrReplace(children, key, boost::make_shared<DataStorage>(child));
    BindChildren();
}

// --- accessors

DataStorage::Value DataStorage::GetValue(const std::string& key) { return Value(*this, key); }

const DataStorage::Value DataStorage::GetConstValue(const std::string& key) const
{
    return Value(const_cast<DataStorage&>(*this), key);
}

// --- XML form

void DataStorage::ReadXML(const pugi::xml_node& element)
{
    Clear();
    // "NAME" is the key under which the parent holds this element, not a value of the record.
    for (const pugi::xml_attribute& attribute : element.attributes())
        if (std::string(attribute.name()) != "NAME")
            strings.emplace_back(attribute.name(), attribute.value());
    // The lists are filled in file order and are unsorted until the end, so no lookup may run in
    // this loop.
    for (const pugi::xml_node& node : element.children())
    {
        std::string name = node.name();
        std::string key = node.attribute("NAME").value();
        if (name == "Data")
            children.emplace_back(key, boost::make_shared<DataStorage>(node));
        else if (name == "Array" && node.first_child())
        {
            // The first child decides the kind for the whole array; an empty "Array" has none and
            // is skipped, so its key is missing after loading.
            if (std::string(node.first_child().name()) == "Data")
            {
                DataList records;
                for (const pugi::xml_node& item : node.children())
                    records.emplace_back(item);
                dataArrays.emplace_back(key, std::move(records));
            }
            else
            {
                StringList texts;
                for (const pugi::xml_node& item : node.children())
                    texts.emplace_back(item.first_child().value());
                stringArrays.emplace_back(key, std::move(texts));
            }
        }
    }
    SortByKey(strings);
    SortByKey(stringArrays);
    SortByKey(children);
    SortByKey(dataArrays);
    BindChildren();
}

void DataStorage::WriteXML(pugi::xml_node& element) const
{
    // Here the key becomes an attribute name, so one that breaks the XML rules is logged and left
    // out; keys of children and arrays are attribute values and need no such test.
    for (const auto& entry : strings)
    {
        if (IsXmlName(entry.first))
            element.append_attribute(entry.first.c_str()).set_value(entry.second.c_str());
        else
            GetLog()->WriteError("Data of model \"" + GetOwnerPath() + "\": the key \"" + entry.first +
                                 "\" is not an XML name; its value \"" + entry.second + "\" is not saved");
    }
    for (const auto& entry : children)
    {
        pugi::xml_node child = element.append_child("Data");
        child.append_attribute("NAME").set_value(entry.first.c_str());
        entry.second->WriteXML(child);
    }
    for (const auto& entry : stringArrays)
    {
        pugi::xml_node array = element.append_child("Array");
        array.append_attribute("NAME").set_value(entry.first.c_str());
        for (const std::string& text : entry.second)
            array.append_child("Value").append_child(TextNodeType(text)).set_value(text.c_str());
    }
    for (const auto& entry : dataArrays)
    {
        pugi::xml_node array = element.append_child("Array");
        array.append_attribute("NAME").set_value(entry.first.c_str());
        for (const DataStorage& record : entry.second)
        {
            pugi::xml_node child = array.append_child("Data");
            record.WriteXML(child);
        }
    }
}

// --- paths

std::string DataStorage::ResolvePath(const std::string& path) const
{
    std::string result = path;
    if (result.size() >= 2 && result[1] == '/')
    {
        std::string owner = GetOwnerPath();
        if (result[0] == '.')
        {
            // A model at the root has no folder: "./X" is then "X", not the absolute "/X".
            std::string::size_type separator = owner.find_last_of("/\\");
            result = separator == std::string::npos ? result.substr(2) : owner.substr(0, separator) + result.substr(1);
        }
        else if (result[0] == '*')
            result = owner + result.substr(1);
    }
    // Each "../" takes the folder before it away. One with no folder before it (a leading
    // "../", or "A/../B") is dropped with what precedes it, so a path never leaves the root.
    for (std::string::size_type up = result.find("../"); up != std::string::npos; up = result.find("../"))
    {
        // For "A/B/../C", up is 4, end 6 and start 1; erasing 5 characters from the "/" at 1
        // leaves "A/C". The search starts at up - 2 to pass over the "/" right before "../".
        std::string::size_type end = up + 2;
        std::string::size_type start = up >= 2 ? result.rfind('/', up - 2) : std::string::npos;
        // In "A/../B" no "/" precedes "A", so the first five characters go and "B" is left.
        if (start == std::string::npos)
            result.erase(0, end + 1);
        else
            result.erase(start, end - start);
    }
    return result;
}

std::string DataStorage::GetPath(const std::string& key) const { return ResolvePath(Get(key)); }

DataStorage::StringList DataStorage::GetPathArray(const std::string& key) const
{
    // Works on a copy, so the stored paths keep their relative form.
    StringList paths = GetArray(key);
    for (std::string& path : paths)
        path = ResolvePath(path);
    return paths;
}

Model& DataStorage::GetModel(const std::string& key) const
{
    std::string path = Get(key);
    if (path.compare(0, 2, "./") == 0 || path.compare(0, 2, "*/") == 0)
        path = ResolvePath(path);
    // An empty name names no model; it must not register one under the empty path.
    return path.empty() ? Model::GetDefaultModel() : GetModelManager().GetModel(path);
}

std::pair<std::string, std::string> DataStorage::GetModelTypeAndPath(const std::string& key) const
{
    const Model& model = GetModel(key);
    return {model.GetType(), model.GetPath()};
}

} // namespace Kavo
