#pragma once

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace pugi
{
class xml_node;
}

namespace Kavo
{

class Model;
// What CreateObjectFromValue gives for a class (Kavo/object/ObjectFactory.h).
template <typename T> struct CreatedFromValue;

// Reads a colour or other packed number: "0x" and hexadecimal digits (the last eight count),
// otherwise decimal. False when the text is neither.
bool ParseUnsigned(const std::string& text, std::uint32_t& value);

// The typed key/value record of a model. Everything is held as text; typed reads and writes
// convert with the text forms of the model files. Child records know the path of the model
// that owns them, so values may name other models relative to it ("./", "*/").
//
// Child records live on the heap, each in its own shared holder: a child stays where it is while
// its owner's list grows, and a handle taken with GetSharedData (what scripts hold) keeps it
// alive after the owner removes it or dies; such a child is then detached (no owner path).
// Copies of a record are deep.
class DataStorage
{
public:
    using OwnerPathProvider = std::function<std::string()>;
    using StringList = std::vector<std::string>;
    using DataList = std::vector<DataStorage>;
    using ChildPtr = boost::shared_ptr<DataStorage>;
    template <typename T> using Entries = std::vector<std::pair<std::string, T>>;

    class Value;
    template <typename T> class DefaultedValue;

    DataStorage();
    explicit DataStorage(const pugi::xml_node& element);
    DataStorage(const DataStorage& other);
    DataStorage(DataStorage&& other) noexcept;
    DataStorage& operator=(const DataStorage& other);
    DataStorage& operator=(DataStorage&& other) noexcept;
    ~DataStorage();

    bool operator==(const DataStorage& other) const;
    bool operator!=(const DataStorage& other) const { return !(*this == other); }

    void SetOwnerPathProvider(OwnerPathProvider provider) { ownerPath = std::move(provider); }
    std::string GetOwnerPath() const;

    bool Has(const std::string& key) const;
    bool IsEmpty() const;
    bool Remove(const std::string& key);
    void Clear();
    std::size_t GetMemoryUsage() const;

    // Strings. Reads without a default expect the key; a missing key is reported and reads empty.
    const std::string& Get(const std::string& key) const;
    std::string Get(const std::string& key, const std::string& defaultValue) const;
    void Set(const std::string& key, const std::string& value);
    void Set(const std::string& key, const char* value) { Set(key, std::string(value)); }
    void Set(const std::string& key, const std::string& value, const std::string& defaultValue);
    void Set(const std::string& key, const char* value, const char* defaultValue)
    {
        Set(key, std::string(value), std::string(defaultValue));
    }

    // Typed values. A text that does not convert is reported and reads as the default (0 or
    // false for the reads without one).
    int GetInt(const std::string& key) const;
    int GetInt(const std::string& key, int defaultValue) const;
    float GetFloat(const std::string& key) const;
    float GetFloat(const std::string& key, float defaultValue) const;
    bool GetBool(const std::string& key) const;
    bool GetBool(const std::string& key, bool defaultValue) const;
    std::uint32_t GetUnsigned(const std::string& key) const;
    std::uint32_t GetUnsigned(const std::string& key, std::uint32_t defaultValue) const;
    std::uint32_t GetColor(const std::string& key, std::uint32_t defaultValue = 0xFFFFFFFF) const;

    void Set(const std::string& key, int value);
    void Set(const std::string& key, float value);
    void Set(const std::string& key, bool value);
    void Set(const std::string& key, int value, int defaultValue);
    void Set(const std::string& key, float value, float defaultValue);
    void Set(const std::string& key, bool value, bool defaultValue);
    void SetUnsigned(const std::string& key, std::uint32_t value);
    void SetUnsigned(const std::string& key, std::uint32_t value, std::uint32_t defaultValue);
    void SetColor(const std::string& key, std::uint32_t value);
    void SetColor(const std::string& key, std::uint32_t value, std::uint32_t defaultValue);

    // Arrays. Reads expect the key; a missing key is reported and reads empty.
    const StringList& GetArray(const std::string& key) const;
    std::vector<int> GetIntArray(const std::string& key) const;
    std::vector<float> GetFloatArray(const std::string& key) const;
    std::vector<bool> GetBoolArray(const std::string& key) const;
    void SetArray(const std::string& key, const StringList& values);
    void SetIntArray(const std::string& key, const std::vector<int>& values);
    void SetFloatArray(const std::string& key, const std::vector<float>& values);
    void SetBoolArray(const std::string& key, const std::vector<bool>& values);

    const DataList& GetDataArray(const std::string& key) const;
    void SetDataArray(const std::string& key, const DataList& values);

    // Child records. A missing child reads as an empty record; the mutable forms add it.
    const DataStorage& GetData(const std::string& key) const;
    DataStorage& GetData(const std::string& key);
    ChildPtr GetSharedData(const std::string& key);
    // Copies the record into the child of that key (the child keeps its identity when it exists).
    void Set(const std::string& key, const DataStorage& child);

    // All child records as (key, record), in key order.
    const Entries<ChildPtr>& GetDataList() const { return children; }
    const Entries<std::string>& GetStrings() const { return strings; }

    // Paths and models named by values.
    std::string ResolvePath(const std::string& path) const;
    std::string GetPath(const std::string& key) const;
    StringList GetPathArray(const std::string& key) const;
    Model& GetModel(const std::string& key) const;
    std::pair<std::string, std::string> GetModelTypeAndPath(const std::string& key) const;
    // A T of the TYPE of the model that the value names, made by the object factory from that
    // model; null when the key is missing. Defined in Kavo/object/ObjectFactory.h.
    template <typename T>
    typename CreatedFromValue<T>::Pointer CreateObjectFromValue(const std::string& key) const;

    Value GetValue(const std::string& key);
    const Value GetConstValue(const std::string& key) const;
    template <typename T> DefaultedValue<T> GetDefaultedValue(const std::string& key, const T& defaultValue)
    {
        return DefaultedValue<T>(*this, key, defaultValue);
    }

    void ReadXML(const pugi::xml_node& element);
    // A string whose key is not an XML name (such as "two words") cannot be an attribute that
    // reads back: it is left out, with an error row, and everything else is written.
    void WriteXML(pugi::xml_node& element) const;

private:
    template <typename T> bool GetConverted(const std::string& key, T& value) const;
    void ReportMissing(const std::string& key, const char* what) const;
    void ReportBadText(const std::string& key, const std::string& text, const char* type) const;
    void BindChildren();
    // Children that leave this record (removed, replaced or outliving it) stop asking it for the path.
    void DetachChildren(const std::string* key = nullptr);

    OwnerPathProvider ownerPath;
    Entries<std::string> strings;
    Entries<StringList> stringArrays;
    Entries<ChildPtr> children;
    Entries<DataList> dataArrays;
};

// One key of a storage, read and written in any of the storage's forms. A const Value (from
// GetConstValue) only reads.
class DataStorage::Value
{
public:
    Value(DataStorage& storage, const std::string& key) : storage(&storage), key(key) {}

    const std::string& GetString() const { return storage->Get(key); }
    int GetInt() const { return storage->GetInt(key); }
    float GetFloat() const { return storage->GetFloat(key); }
    bool GetBool() const { return storage->GetBool(key); }
    std::uint32_t GetColor() const { return storage->GetColor(key); }
    const DataStorage& GetConstData() const { return static_cast<const DataStorage*>(storage)->GetData(key); }
    DataStorage& GetData() { return storage->GetData(key); }
    const StringList& GetArray() const { return storage->GetArray(key); }
    std::vector<int> GetIntArray() const { return storage->GetIntArray(key); }
    std::vector<float> GetFloatArray() const { return storage->GetFloatArray(key); }
    std::vector<bool> GetBoolArray() const { return storage->GetBoolArray(key); }
    const DataList& GetDataArray() const { return static_cast<const DataStorage*>(storage)->GetDataArray(key); }
    Model& GetModel() const { return storage->GetModel(key); }

    void SetString(const std::string& value) { storage->Set(key, value); }
    void SetInt(int value) { storage->Set(key, value); }
    void SetFloat(float value) { storage->Set(key, value); }
    void SetBool(bool value) { storage->Set(key, value); }
    void SetColor(std::uint32_t value) { storage->SetColor(key, value); }
    void SetData(const DataStorage& value) { storage->Set(key, value); }
    void SetArray(const StringList& values) { storage->SetArray(key, values); }
    void SetIntArray(const std::vector<int>& values) { storage->SetIntArray(key, values); }
    void SetFloatArray(const std::vector<float>& values) { storage->SetFloatArray(key, values); }
    void SetBoolArray(const std::vector<bool>& values) { storage->SetBoolArray(key, values); }
    void SetDataArray(const DataList& values) { storage->SetDataArray(key, values); }

    const std::string& GetKey() const { return key; }

private:
    DataStorage* storage;
    std::string key;
};

// One key with a default: a missing key reads as the default, and writing the default removes
// the key. For unsigned values the text may be decimal or the colour form.
template <typename T> class DataStorage::DefaultedValue
{
    static_assert(std::is_same<T, int>::value || std::is_same<T, float>::value || std::is_same<T, bool>::value ||
                      std::is_same<T, std::string>::value || std::is_same<T, std::uint32_t>::value,
                  "DefaultedValue holds int, float, bool, std::string or unsigned");

public:
    DefaultedValue(DataStorage& storage, const std::string& key, const T& defaultValue)
        : storage(&storage), key(key), defaultValue(defaultValue)
    {
    }

    T Get() const
    {
        if constexpr (std::is_same<T, int>::value)
            return storage->GetInt(key, defaultValue);
        else if constexpr (std::is_same<T, float>::value)
            return storage->GetFloat(key, defaultValue);
        else if constexpr (std::is_same<T, bool>::value)
            return storage->GetBool(key, defaultValue);
        else if constexpr (std::is_same<T, std::string>::value)
            return storage->Get(key, defaultValue);
        else
            return storage->GetColor(key, defaultValue);
    }
    const T& GetDefault() const { return defaultValue; }

    void SetInt(int value) { Set(value); }
    void SetFloat(float value) { Set(value); }
    void SetBool(bool value) { Set(value); }
    void SetString(const std::string& value) { Set(value); }
    void SetUnsigned(std::uint32_t value) const
    {
        static_assert(std::is_same<T, std::uint32_t>::value, "SetUnsigned needs an unsigned value");
        storage->SetUnsigned(key, value, defaultValue);
    }
    void SetColor(std::uint32_t value) const
    {
        static_assert(std::is_same<T, std::uint32_t>::value, "SetColor needs an unsigned value");
        storage->SetColor(key, value, defaultValue);
    }

private:
    template <typename V> void Set(const V& value) const
    {
        static_assert(std::is_same<T, V>::value, "the value must have the type of the default");
        storage->Set(key, value, defaultValue);
    }

    DataStorage* storage;
    std::string key;
    T defaultValue;
};

} // namespace Kavo
