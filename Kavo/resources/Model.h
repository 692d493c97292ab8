#pragma once

#include "Kavo/resources/DataStorage.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kavo
{

class DataDriven;
class MemoryStream;
class Package;
using PackagePtr = boost::shared_ptr<Package>;
class Model;
using ModelPtr = boost::shared_ptr<Model>;

// A named XML model: its path (without extension), the package it is read from and saved to,
// its data and a snapshot of the data as last loaded or saved, so that it is written only when
// something changed. "PARENT" names a model whose values this one inherits; "TYPE" the class
// the object factory creates from it.
//
// The model manager, data-driven objects and scripts hold models through shared holders
// (ModelPtr), so a model that is unregistered lives on, detached, while one of them still holds it.
class Model : public boost::enable_shared_from_this<Model>
{
public:
    // The file text and where it goes; a background save runs only this, never the model.
    struct SaveJob
    {
        boost::shared_ptr<MemoryStream> stream;
        std::string fileName;
        PackagePtr package;
        std::uint64_t order = 0;                        // later saves carry larger numbers
        std::shared_ptr<std::atomic<bool>> writeFailed; // set when the write fails

        void operator()() const;
    };

    explicit Model(const std::string& path = std::string());
    Model(const Model& other);
    Model(Model&& other) noexcept;
    Model& operator=(const Model& other);
    Model& operator=(Model&& other) noexcept;

    // The process-wide empty model of everything made without a model path.
    static Model& GetDefaultModel();

    // A shared holder of this model; std::bad_weak_ptr (an exception that reaches scripts as a Lua
    // error) for a model that no shared holder owns.
    boost::shared_ptr<Model> GetShared() { return shared_from_this(); }

    const std::string& GetPath() const { return path; }
    void SetPath(const std::string& newPath);
    const PackagePtr& GetPackage() const { return package; }
    void SetPackage(const PackagePtr& newPackage) { package = newPackage; }

    void Load();
    void Save();

    DataStorage& GetData() { return data; }
    const DataStorage& GetData() const { return data; }

    // Along the PARENT chain: this model first, then its parent and so on.
    bool HasParent() const;
    Model& GetParent();
    const Model& GetParent() const;
    bool Has(const std::string& key) const;
    bool Remove(const std::string& key);
    std::string GetType() const;

    // Reads and writes go to the first model of the chain that holds the key, else to this one.
    DataStorage& GetDataHolding(const std::string& key) { return HolderOf(key).data; }
    const DataStorage& GetDataHolding(const std::string& key) const { return HolderOf(key).data; }
    DataStorage::Value GetValue(const std::string& key);
    const DataStorage::Value GetConstValue(const std::string& key) const;
    template <typename T> DataStorage::DefaultedValue<T> GetDefaultedValue(const std::string& key, const T& defaultValue)
    {
        return HolderOf(key).data.GetDefaultedValue(key, defaultValue);
    }

    bool GetInheritedBool(const std::string& key, bool defaultValue) const;
    int GetInheritedInt(const std::string& key, int defaultValue) const;
    std::uint32_t GetInheritedUnsigned(const std::string& key, std::uint32_t defaultValue) const;
    float GetInheritedFloat(const std::string& key, float defaultValue) const;
    DataStorage::StringList GetPathArray(const std::string& key) const;

    // path + suffix, else path + "/ComponentResource" + suffix, when a mounted package holds it.
    std::string FindResourceFile(const std::string& suffix) const;
    std::string FindFirstResourceFile(const std::vector<std::string>& suffixes) const;

    // True when this model, or a model along its PARENT chain, was read from a web package: its
    // values are data only, and none of them may name code to run (LuaFunctionName.h).
    bool IsWebContent() const;

    bool IsDefault() const;
    bool IsNotDefault() const { return !IsDefault(); }
    std::size_t GetMemoryUsage() const;

private:
    void BindData();
    bool IsChanged() const;
    // The first model of the chain whose own data has the key, or null. A chain that comes
    // back to a model it passed is reported and ends there.
    const Model* FindHolder(const std::string& key) const;
    Model& HolderOf(const std::string& key);
    const Model& HolderOf(const std::string& key) const;

    std::string path;
    PackagePtr package;
    DataStorage data;
    DataStorage snapshot;
    std::shared_ptr<std::atomic<bool>> writeFailed = std::make_shared<std::atomic<bool>>(false);
};

// The model file's extension, ".xml".
const char* GetModelFileExtension();

// The text of a model file holding the data.
std::string WriteModelText(const DataStorage& data);

// The target path written relative to the base model: "" for the base itself, "./" + rest in its
// folder, "*/" + rest in the folder named like it, else unchanged.
std::string MakeRelativeModelPath(const std::string& target, const Model& base);
std::string GetRelativeModelPath(const DataDriven* object, const Model& base);

// Model paths of the ".xml" files under the folder in every mounted package, sorted.
std::vector<std::string> GetModelsPathsInFolder(const std::string& folder);

void CopyModel(const Model& source, Model& destination);

} // namespace Kavo
