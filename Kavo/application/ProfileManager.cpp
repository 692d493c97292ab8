#include "Kavo/application/ProfileManager.h"

#include "Kavo/application/Log.h"
#include "Kavo/application/Profile.h"
#include "Kavo/application/ProfileModels.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/FileSaver.h"
#include "Kavo/resources/FileSystemPackage.h"
#include "Kavo/resources/MemoryPackage.h"
#include "Kavo/resources/Model.h"
#include "Kavo/resources/ModelManager.h"
#include "Kavo/resources/Storage.h"
#include "Kavo/resources/XMLDocument.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/make_shared.hpp>

namespace Kavo
{

namespace
{

const char* const listFileName = "List.xmlm";
const char* const profileModelPath = "Profile";
const char* const defaultProfileName = "Default";

// Decimal digits only, as the list is written: "", "-1", "1.5" or "12abc" name no package file.
bool ParseProfileNumber(const std::string& text, int& number)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    number = std::stoi(text);
    return true;
}

boost::shared_ptr<MemoryStream> ModelFile(const DataStorage& data)
{
    const std::string text = WriteModelText(data);
    return boost::make_shared<MemoryStream>(text.data(), static_cast<std::uint32_t>(text.size()));
}

// A file that was only partly read is kept aside whole first (MemoryPackage::SaveToFile).
void WritePackage(Package& package)
{
    if (!static_cast<MemoryPackage&>(package).SaveToFile())
        GetLog()->WriteError("Profile package \"" + package.GetRootPath().string() + "\" could not be saved");
}

} // namespace

ProfileManager::ProfileManager(const std::wstring& folder, const std::string& defaultModelPath)
    : profilesFolderPath(folder),
      profilesFolder(boost::make_shared<FileSystemPackage>(boost::filesystem::path(folder), false)),
      defaultProfileModelPath(defaultModelPath)
{
    const ListOutcome outcome = ReadList();
    if (outcome == ListOutcome::Loaded)
        return;
    // Without a list the only player is the default one, and the list stays unwritten while it
    // is: package 0 is its own, made by an earlier start. Otherwise a number is taken that no
    // file uses, and the list is written at once, so that the next start finds the player.
    AddProfile(defaultProfileName, outcome == ListOutcome::Missing ? 0 : FirstFreeNumber());
    if (outcome != ListOutcome::Missing)
        SaveList();
}

// The current player's package still writes itself when it goes; it is also written now, in
// case a script holds the profile (and through its model the package) until the process ends.
ProfileManager::~ProfileManager()
{
    if (currentProfile)
        currentProfile->SetRenameCallback(Profile::RenameCallback());
    if (currentPackage)
        WritePackage(*currentPackage);
}

// The players of the list file whose package files exist. A list that does not parse, or holds
// entries that cannot be players, is kept aside before it is written again.
ProfileManager::ListOutcome ProfileManager::ReadList()
{
    if (!profilesFolder->FileExists(listFileName))
        return ListOutcome::Missing;
    std::unique_ptr<MemoryStream> file = profilesFolder->OpenFile(listFileName);
    XMLDocument list;
    const pugi::xml_parse_result parsed = file ? list.LoadFromStream(*file) : pugi::xml_parse_result();
    if (!file || !parsed)
    {
        KeepListAside(std::string("it cannot be read: ") + (file ? parsed.description() : "no access"));
        return ListOutcome::Unusable;
    }
    const XMLDocument::XMLElementPtr root = list.GetRootElement();
    if (const std::size_t skipped = ReadEntries(list))
        KeepListAside(std::to_string(skipped) + (skipped == 1 ? " entry is" : " entries are") + " skipped");
    const std::size_t listed = profiles.size();
    DropEntriesWithoutFile();
    if (profiles.empty())
        return ListOutcome::Unusable;
    int current = root->HasAttribute("Current") ? root->GetAttributeValue<int>("Current") : -1;
    if (!IsListedNumber(current))
        current = profiles.begin()->second;
    SetCurrentProfileByIndex(current);
    isDefault = false;
    if (profiles.size() != listed || !profilesFolder->FileExists(listFileName))
        SaveList();
    return currentProfile ? ListOutcome::Loaded : ListOutcome::Unusable;
}

// Fills the map from the list's entries; returns how many were skipped, each with an error row.
std::size_t ProfileManager::ReadEntries(const XMLDocument& list)
{
    std::size_t skipped = 0;
    for (const XMLDocument::XMLElementPtr& entry : list.GetRootElement()->GetElements())
    {
        const XMLDocument::XMLAttributePtr name = entry->GetAttribute("Name");
        const XMLDocument::XMLAttributePtr path = entry->GetAttribute("Path");
        int number = -1;
        std::string why;
        if (!name || !path)
            why = "it lacks a name or a number";
        else if (!ParseProfileNumber(path->value, number))
            why = "\"" + path->value + "\" is not a profile number";
        else if (HasProfile(name->value))
            why = "the name is listed before";
        else if (IsListedNumber(number))
            why = "its number " + path->value + " belongs to another player";
        if (why.empty())
        {
            profiles[name->value] = number;
            continue;
        }
        GetLog()->WriteError("Profile list entry \"" + (name ? name->value : std::string()) + "\" is skipped: " + why);
        ++skipped;
    }
    return skipped;
}

// Renames the list file to the first free "List.xmlm.damaged", "List.xmlm.damaged2", ...
void ProfileManager::KeepListAside(const std::string& why)
{
    const boost::filesystem::path aside = FileSaver::KeepAside(boost::filesystem::path(profilesFolderPath) / listFileName);
    if (!aside.empty())
        GetLog()->WriteError(std::string("The profile list ") + listFileName + " is damaged (" + why + "); it is kept as " +
                             aside.filename().string() + " and written anew");
    else
        GetLog()->WriteError(std::string("The profile list ") + listFileName + " is damaged (" + why +
                             ") and could not be kept aside; it is written anew");
}

void ProfileManager::DropEntriesWithoutFile()
{
    for (auto entry = profiles.begin(); entry != profiles.end();)
    {
        if (profilesFolder->FileExists(PackageFileName(entry->second)))
        {
            ++entry;
            continue;
        }
        GetLog()->WriteWarning("Profile \"" + entry->first + "\" is dropped from the list: its file \"" +
                               PackageFileName(entry->second) + "\" is missing");
        entry = profiles.erase(entry);
    }
}

void ProfileManager::SetCurrentProfile(const std::string& name)
{
    if (!HasProfile(name))
    {
        GetLog()->WriteWarning("There is no profile \"" + name + "\" to switch to");
        return;
    }
    SetCurrentProfileByIndex(profiles.at(name));
}

void ProfileManager::SetCurrentProfileByIndex(int number)
{
    if (currentProfile && number == currentNumber)
        return;
    Storage* storage = GetDataServices().storage;
    PackagePtr package =
        storage ? storage->Mount(boost::filesystem::path(PackagePath(number)), false, PackageType::Memory) : nullptr;
    auto* memoryPackage = dynamic_cast<MemoryPackage*>(package.get());
    if (!memoryPackage)
    {
        GetLog()->WriteError("Profile package \"" + PackageFileName(number) + "\" cannot be mounted");
        return;
    }
    // The mount goes in before the old one leaves, so the new player's models win from the start.
    ReleaseCurrentProfile(true);
    memoryPackage->SetSaveOnDestroy(true);
    ForgetModelsOfPackage(*package);
    currentPackage = package;
    currentNumber = number;
    currentProfile = boost::make_shared<Profile>(profileModelPath, defaultProfileModelPath);
    // A file cut before or inside its Profile.xml gives a model read from elsewhere, or from
    // nothing: the player's changes still belong in the player's package.
    if (currentProfile->GetModel().GetPackage() != package)
        currentProfile->GetModel().SetPackage(package);
    currentProfile->SetRenameCallback([this](const std::string& previousName) { OnRename(previousName); });
    if (profiles.size() > 1)
        isDefault = false;
    if (!isDefault)
        SaveList();
    if (onChange)
        onChange();
}

// Unmounts the current player's package, writing its file now unless told not to. A script may
// still hold the profile (and through its model the package): the file is written here, not
// when the last holder goes, so a later mount of the same player never meets an older write.
void ProfileManager::ReleaseCurrentProfile(bool saveItsPackage)
{
    if (currentProfile)
        currentProfile->SetRenameCallback(Profile::RenameCallback());
    currentProfile.reset();
    currentNumber = -1;
    PackagePtr package = std::move(currentPackage);
    if (!package)
        return;
    if (saveItsPackage)
        WritePackage(*package);
    static_cast<MemoryPackage&>(*package).SetSaveOnDestroy(false);
    ForgetModelsOfPackage(*package);
    if (Storage* storage = GetDataServices().storage)
        storage->UnloadPackage(package);
}

void ProfileManager::OnRename(const std::string& previousName)
{
    isDefault = false;
    const std::string newName = currentProfile->GetName();
    if (newName != previousName && profiles.count(previousName))
    {
        if (HasProfile(newName))
        {
            GetLog()->WriteWarning("Profile \"" + previousName + "\" is not renamed: \"" + newName +
                                   "\" belongs to another player");
            currentProfile->GetModel().GetData().Set("Name", previousName);
            return;
        }
        profiles[newName] = profiles[previousName];
        profiles.erase(previousName);
    }
    SaveList();
}

void ProfileManager::CreateProfile(const std::string& name)
{
    if (HasProfile(name))
    {
        GetLog()->WriteWarning("Profile \"" + name + "\" already exists and is not created again");
        return;
    }
    AddProfile(name, FirstFreeNumber());
}

void ProfileManager::AddProfile(const std::string& name, int number)
{
    profiles[name] = number;

    Model copy = currentProfile ? currentProfile->GetModel() : GetModelManager().GetModel(defaultProfileModelPath);
    copy.GetData().Set("Name", name);
    MemoryPackage package(boost::filesystem::path(PackagePath(number)), false);
    package.WriteFile(std::string(profileModelPath) + GetModelFileExtension(), ModelFile(copy.GetData()));
    if (!package.SaveToFile())
        GetLog()->WriteError("Profile package \"" + PackageFileName(number) + "\" could not be written");

    if (profiles.size() == 1)
        SetCurrentProfileByIndex(number);
    else
    {
        isDefault = false;
        SaveList();
    }
}

void ProfileManager::DeleteProfile(const std::string& name)
{
    if (!HasProfile(name))
    {
        GetLog()->WriteWarning("There is no profile \"" + name + "\" to delete");
        return;
    }
    const int number = profiles.at(name);
    profiles.erase(name);
    const bool wasCurrent = number == currentNumber;
    // The deleted player's package must not write itself back after its file is gone.
    if (wasCurrent)
        ReleaseCurrentProfile(false);
    profilesFolder->FileDelete(PackageFileName(number));
    if (wasCurrent)
    {
        if (!profiles.empty())
            SetCurrentProfileByIndex(profiles.begin()->second);
        else
            CreateProfile(defaultProfileName);
    }
    SaveList();
}

void ProfileManager::SaveList()
{
    if (profiles.empty())
    {
        profilesFolder->FileDelete(listFileName);
        return;
    }
    XMLDocument list("List");
    const XMLDocument::XMLElementPtr root = list.GetRootElement();
    root->AddAttribute("Current", currentNumber);
    for (const auto& entry : profiles)
    {
        auto profile = boost::make_shared<XMLDocument::XMLElement>("Profile");
        profile->AddAttribute("Path", entry.second);
        profile->AddAttribute("Name", entry.first);
        root->AddElement(profile);
    }
    std::unique_ptr<MemoryStream> text = list.SaveToStream(XMLDocument::IndentedAttributes);
    if (!text || !profilesFolder->WriteFile(listFileName, boost::shared_ptr<MemoryStream>(std::move(text))))
        GetLog()->WriteError("The profile list could not be written");
}

int ProfileManager::GetProfileIndex(const std::string& name) const
{
    const auto found = profiles.find(name);
    return found == profiles.end() ? -1 : found->second;
}

std::string ProfileManager::PackageFileName(int number) const { return std::to_string(number) + "m"; }

std::wstring ProfileManager::PackagePath(int number) const
{
    return (boost::filesystem::path(profilesFolderPath) / PackageFileName(number)).wstring();
}

bool ProfileManager::IsListedNumber(int number) const
{
    for (const auto& entry : profiles)
        if (entry.second == number)
            return true;
    return false;
}

// A number whose package file is still there (a player left out of a damaged list, a file that
// could not be deleted) is not free: a new player would take over that player's progress.
int ProfileManager::FirstFreeNumber() const
{
    int number = 0;
    while (IsListedNumber(number) || profilesFolder->FileExists(PackageFileName(number)))
        ++number;
    return number;
}

} // namespace Kavo
