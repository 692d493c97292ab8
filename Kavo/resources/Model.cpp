/*
 * Loads models from XML files, answers key lookups along their PARENT chains and writes changed
 * models back. Load parses into a temporary storage and then replaces data, snapshot and package
 * together; Save compares data with snapshot, turns the data into text and hands a SaveJob to a
 * worker or runs it at once. A job owns its text and shares only the writeFailed flag with the
 * model, while a write slot for each package and file name keeps jobs in order. Inherited access
 * goes through FindHolder, which finds the model whose own data has the key. The free functions at
 * the end build model texts, relative paths and folder listings.
 */
#include "Kavo/resources/Model.h"

#include "Kavo/application/Log.h"
#include "Kavo/application/StringHelpers.h"
#include "Kavo/application/WorkerPool.h"
#include "Kavo/resources/DataDriven.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/MemoryStream.h"
#include "Kavo/resources/ModelManager.h"
#include "Kavo/resources/Package.h"
#include "Kavo/resources/Storage.h"
#include "Kavo/resources/XMLDocument.h"

#include <boost/filesystem/path.hpp>
#include <boost/make_shared.hpp>
#include <pugixml.hpp>

#include <list>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

namespace Kavo
{

namespace
{

// pugixml writes a carriage return inside text as it is, and its reader turns it into a line
// feed. Everything else it escapes; its own line ends are line feeds, so every carriage return
// that reaches the writer belongs to a value and is written as a character reference.
class ModelTextWriter : public pugi::xml_writer
{
public:
    // pugixml may deliver the document in several pieces, so each call appends. The value "a\rb"
    // comes out as "a&#13;b".
    void write(const void* bytes, std::size_t size) override
    {
        for (const char* c = static_cast<const char*>(bytes); size-- > 0; ++c)
        {
            if (*c == '\r')
                text += "&#13;";
            else
                text.push_back(*c);
        }
    }

    std::string text;
};

// Saves of one file land in the order they were made: a save that finds a later one already
// written drops its older text. Writes of one file never overlap.
struct FileWriteSlot
{
    std::mutex mutex;
    // Orders start at 1, so 0 means that nothing has been written yet and the first save passes
    // the check.
    std::uint64_t lastWritten = 0;
};

std::shared_ptr<FileWriteSlot> GetWriteSlot(const PackagePtr& package, const std::string& fileName)
{
    static std::mutex mapMutex;
    static std::map<std::pair<const Package*, std::string>, std::shared_ptr<FileWriteSlot>> slots;
    // This lock covers only the lookup, so a slow write of one file does not hold up saves of
    // others. The slot's own mutex is taken by the job.
    std::lock_guard<std::mutex> lock(mapMutex);
    std::shared_ptr<FileWriteSlot>& slot = slots[{package.get(), fileName}];
    if (!slot)
        slot = std::make_shared<FileWriteSlot>();
    return slot;
}

std::uint64_t NextSaveOrder()
{
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

bool ParseModelFile(const MemoryStream& stream, const std::string& fileName, DataStorage& data)
{
    pugi::xml_document document;
    // load_buffer parses a copy of the bytes, which leaves the const stream unchanged. A file
    // without a root element is not treated as damaged.
    pugi::xml_parse_result result = document.load_buffer(stream.GetData(), stream.GetSize());
    if (!result && result.status != pugi::status_no_document_element)
    {
        GetLog()->WriteError("Model file \"" + fileName + "\" is damaged and was not loaded: " +
                             result.description() + " at offset " + std::to_string(result.offset));
        return false;
    }
    if (!XMLDocument::CheckDepth(document, "Model file \"" + fileName + "\""))
        return false;
    data.ReadXML(document.first_child());
    return true;
}

} // namespace

// The slot stays locked from the order check to the end of the write. If saves 7 and 8 of one file
// run in reverse, 8 sets lastWritten to 8, and 7 then returns without writing its older text.
void Model::SaveJob::operator()() const
{
    std::shared_ptr<FileWriteSlot> slot = GetWriteSlot(package, fileName);
    std::lock_guard<std::mutex> lock(slot->mutex);
    if (order < slot->lastWritten)
        return;
    if (package->WriteFile(fileName, stream))
    {
        // Set only after a successful write, so a failed newer save does not stop an older one
        // from landing.
        slot->lastWritten = order;
        return;
    }
    // The snapshot may already equal the data by now. This flag alone makes IsChanged true, so
    // that the next Save writes again.
    if (writeFailed)
        writeFailed->store(true);
    GetLog()->WriteError("Model file \"" + fileName + "\" could not be written; the next save tries again");
}

Model::Model(const std::string& path)
{
    // The path comes first because Load builds the file name from it.
    SetPath(path);
    if (!path.empty())
        Load();
}

// A copy is a model of its own: it shares no holder with the original.
Model::Model(const Model& other)
    : boost::enable_shared_from_this<Model>(), path(other.path), package(other.package), data(other.data),
      snapshot(other.snapshot)
{
    // The path provider captures this, so a copy must bind its own or its data could ask the
    // original for the path. The copy also starts with a fresh writeFailed flag, because the
    // member initializer runs for it.
    BindData();
}

Model::Model(Model&& other) noexcept
    : path(std::move(other.path)), package(std::move(other.package)), data(std::move(other.data)),
      snapshot(std::move(other.snapshot))
{
    other.package.reset();
    BindData();
}

Model& Model::operator=(const Model& other)
{
    if (this != &other)
    {
        path = other.path;
        package = other.package;
        data = other.data;
        snapshot = other.snapshot;
        // The provider has to name this object and depends on whether the new path is empty. The
        // writeFailed flag is not assigned: it stays shared with the jobs this object has started.
        BindData();
    }
    return *this;
}

Model& Model::operator=(Model&& other) noexcept
{
    if (this != &other)
    {
        path = std::move(other.path);
        package = std::move(other.package);
        data = std::move(other.data);
        snapshot = std::move(other.snapshot);
        other.package.reset();
        BindData();
    }
    return *this;
}

Model& Model::GetDefaultModel()
{
    // Held by a shared pointer so that GetShared also works on the default model, as when
    // GetParent falls back to it.
    static const ModelPtr defaultModel = boost::make_shared<Model>();
    return *defaultModel;
}

// The provider reads path when it is called, but whether there is one is decided here, so a change
// between an empty and a non-empty path needs a new call. The captured this is why copies and
// moves call it too.
void Model::BindData()
{
    if (path.empty())
        data.SetOwnerPathProvider(nullptr);
    else
        data.SetOwnerPathProvider([this] { return path; });
}

void Model::SetPath(const std::string& newPath)
{
    if (newPath == path)
        return;
    path = newPath;
    BindData();
    // The snapshot described the file at the old path. Once it is cleared, any data the model
    // holds counts as changed, and the next Save writes it under the new path.
    snapshot.Clear();
}

// --- loading and saving

void Model::Load()
{
    std::string fileName = path + GetModelFileExtension();
    std::unique_ptr<MemoryStream> stream;
    // A model that has a package reads only from it. Without one the storage finds the file, and
    // the package it came from is kept for later loads and saves.
    PackagePtr source = package;
    if (source)
        stream = source->OpenFile(fileName);
    else if (Storage* storage = GetDataServices().storage)
    {
        auto found = storage->OpenFile(fileName);
        source = found.first;
        stream = std::move(found.second);
    }
    if (!stream)
        return;
    // Parsing into a local keeps the model's data, snapshot and package as they were when the file
    // is damaged.
    DataStorage loaded;
    if (!ParseModelFile(*stream, fileName, loaded))
        return;
    data = std::move(loaded);
    snapshot = data;
    package = source;
}

// Equal data is not enough: after a failed write the file lacks what the snapshot claims it holds.
bool Model::IsChanged() const { return data != snapshot || writeFailed->load(); }

void Model::Save()
{
    if (!IsChanged())
        return;
    ModelManager& manager = GetModelManager();
    // The forced package takes the place of the model's own for this save only; the package member
    // stays as it is.
    PackagePtr target = manager.GetForcedSavePackage() ? manager.GetForcedSavePackage() : package;
    // The snapshot is left alone here, so the model still counts as changed and can be saved once
    // it has a writable package.
    if (!target || target->IsReadOnly())
        return;
    std::string text = WriteModelText(data);
    SaveJob job;
    job.stream = boost::make_shared<MemoryStream>(text.data(), static_cast<std::uint32_t>(text.size()));
    job.fileName = path + GetModelFileExtension();
    job.package = target;
    job.order = NextSaveOrder();
    job.writeFailed = writeFailed;
    // Cleared before the job starts. Clearing it afterwards could wipe out a failure that a worker
    // has just reported.
    writeFailed->store(false);
    WorkerPool* workers = GetDataServices().workers;
    // A background write needs a worker pool, a file system package and a registered path;
    // otherwise the file is written before Save returns.
    if (workers && target->GetType() == PackageType::FileSystem && manager.IsModelRegistered(path))
        workers->RunInParallel(job);
    else
        job();
    // Taken even when the write failed or is still running; the writeFailed flag covers that case.
    snapshot = data;
}

// --- the PARENT chain

bool Model::HasParent() const { return data.Has("PARENT"); }

Model& Model::GetParent()
{
    if (!HasParent())
    {
        GetLog()->WriteError("Model \"" + path + "\" has no PARENT");
        return GetDefaultModel();
    }
    return data.GetModel("PARENT");
}

const Model& Model::GetParent() const { return const_cast<Model*>(this)->GetParent(); }

// Each model is searched before its parent, so the nearest value wins. With A and B naming each
// other as PARENT and the key in neither, the walk goes A, B, A; the second insert of A fails,
// which ends the loop and logs the error.
const Model* Model::FindHolder(const std::string& key) const
{
    std::set<const Model*> passed;
    for (const Model* model = this; model; model = &model->GetParent())
    {
        if (model->data.Has(key))
            return model;
        if (!model->HasParent())
            return nullptr;
        if (!passed.insert(model).second)
            break;
    }
    GetLog()->WriteError("The PARENT chain of model \"" + path + "\" loops; \"" + key + "\" is not inherited");
    return nullptr;
}

// A write through the result changes the holder, which may be a parent, and so is seen by the
// other models that inherit the key from it. When no model holds the key, the write lands in this
// one.
Model& Model::HolderOf(const std::string& key)
{
    const Model* holder = FindHolder(key);
    return holder ? const_cast<Model&>(*holder) : *this;
}

const Model& Model::HolderOf(const std::string& key) const
{
    const Model* holder = FindHolder(key);
    return holder ? *holder : *this;
}

bool Model::Has(const std::string& key) const { return FindHolder(key) != nullptr; }

// A chain that comes back to a model it passed has then been read whole.
bool Model::IsWebContent() const
{
    std::set<const Model*> passed;
    for (const Model* model = this;; model = &model->GetParent())
    {
        if (model->package && model->package->GetType() == PackageType::Web)
            return true;
        if (!model->HasParent() || !passed.insert(model).second)
            return false;
    }
}

// Removes the key from its nearest holder, which may be a parent. If a model further up also has
// the key, Has stays true and that value shows through.
bool Model::Remove(const std::string& key)
{
    const Model* holder = FindHolder(key);
    return holder && const_cast<Model*>(holder)->data.Remove(key);
}

std::string Model::GetType() const { return HolderOf("TYPE").data.Get("TYPE", std::string()); }

DataStorage::Value Model::GetValue(const std::string& key) { return HolderOf(key).data.GetValue(key); }

const DataStorage::Value Model::GetConstValue(const std::string& key) const
{
    return HolderOf(key).data.GetConstValue(key);
}

// When the chain lacks the key, HolderOf gives this model, whose data lacks it too, so the default
// comes back. The getters below work the same way.
bool Model::GetInheritedBool(const std::string& key, bool defaultValue) const
{
    return HolderOf(key).data.GetBool(key, defaultValue);
}

int Model::GetInheritedInt(const std::string& key, int defaultValue) const
{
    return HolderOf(key).data.GetInt(key, defaultValue);
}

std::uint32_t Model::GetInheritedUnsigned(const std::string& key, std::uint32_t defaultValue) const
{
    return HolderOf(key).data.GetUnsigned(key, defaultValue);
}

float Model::GetInheritedFloat(const std::string& key, float defaultValue) const
{
    return HolderOf(key).data.GetFloat(key, defaultValue);
}

DataStorage::StringList Model::GetPathArray(const std::string& key) const
{
    return HolderOf(key).data.GetPathArray(key);
}

// --- resource files

std::string Model::FindResourceFile(const std::string& suffix) const
{
    Storage* storage = GetDataServices().storage;
    if (!storage)
        return std::string();
    // For path "Scenes/Door" and suffix ".png" this tries "Scenes/Door.png", then
    // "Scenes/Door/ComponentResource.png". The result is a package path, not an opened file.
    for (const std::string& candidate : {path + suffix, path + "/ComponentResource" + suffix})
        if (storage->GetPackageContainingFile(candidate))
            return candidate;
    return std::string();
}

std::string Model::FindFirstResourceFile(const std::vector<std::string>& suffixes) const
{
    // Earlier suffixes win outright: the first suffix's ComponentResource file is preferred to a
    // direct match of the second.
    for (const std::string& suffix : suffixes)
    {
        std::string found = FindResourceFile(suffix);
        if (!found.empty())
            return found;
    }
    return std::string();
}

// Judged by content, not identity, so any model with no path and no data counts as default.
bool Model::IsDefault() const { return path.empty() && data.IsEmpty(); }

std::size_t Model::GetMemoryUsage() const
{
    return sizeof(*this) + path.capacity() + data.GetMemoryUsage() + snapshot.GetMemoryUsage();
}

// --- free functions

const char* GetModelFileExtension() { return ".xml"; }

std::string WriteModelText(const DataStorage& data)
{
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("Model");
    data.WriteXML(root);
    ModelTextWriter writer;
    document.save(writer, "\t", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.text;
}

std::string MakeRelativeModelPath(const std::string& target, const Model& base)
{
    const std::string& basePath = base.GetPath();
    if (target == basePath)
        return std::string();
    std::string::size_type separator = basePath.rfind('/');
    std::string folder = separator == std::string::npos ? std::string() : basePath.substr(0, separator);
    std::string name = separator == std::string::npos ? basePath : basePath.substr(separator + 1);
    // The target must lie inside the folder: "ScenesX/Y" is not in "Scenes".
    std::string prefix = folder.empty() ? std::string() : folder + "/";
    if (target.compare(0, prefix.size(), prefix) != 0)
        return target;
    std::string rest = target.substr(prefix.size());
    // The slash is part of the comparison, so "Doorway/X" is not taken for a child of "Door".
    if (rest.compare(0, name.size() + 1, name + "/") == 0)
        return "*" + rest.substr(name.size());
    return "./" + rest;
}

std::string GetRelativeModelPath(const DataDriven* object, const Model& base)
{
    return object ? MakeRelativeModelPath(object->GetModel().GetPath(), base) : std::string();
}

std::vector<std::string> GetModelsPathsInFolder(const std::string& folder)
{
    // The set merges files that several packages hold under the same name and gives the sorted
    // order.
    std::set<std::string> names;
    if (Storage* storage = GetDataServices().storage)
    {
        std::list<PackagePtr> packages = storage->GetPackages();
        for (auto it = packages.rbegin(); it != packages.rend(); ++it)
        {
            std::vector<std::string> files;
            if ((*it)->DirectoryExists(folder) && (*it)->GetFilesRecursive(folder, files))
                names.insert(files.begin(), files.end());
        }
    }
    const std::string extension = GetModelFileExtension();
    std::vector<std::string> paths;
    for (const std::string& name : names)
    {
        if (boost::filesystem::path(name).extension().string() != extension)
            continue;
        std::string path = folder.empty() ? name : folder + "/" + name;
        // The extension check above ensures that exactly the extension is cut: "Doors/Red.xml" in
        // folder "Scenes" becomes "Scenes/Doors/Red". The comparison is case-sensitive, so
        // "Red.XML" is skipped.
        path.erase(path.size() - extension.size());
        paths.push_back(path);
    }
    return paths;
}

// Plain assignment, so the destination takes over the path and package as well as the data.
void CopyModel(const Model& source, Model& destination) { destination = source; }

} // namespace Kavo
