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

#include <algorithm>
#include <set>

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

// The package files are the players' data, the list only names them: every player file is listed
// again from the name in its Profile.xml when the list lost it, and a new player only ever takes a
// number that no file uses.
ProfileManager::ProfileManager(const std::wstring& folder, const std::string& defaultModelPath)
    : profilesFolderPath(folder),
      profilesFolder(boost::make_shared<FileSystemPackage>(boost::filesystem::path(folder), false)),
      defaultProfileModelPath(defaultModelPath)
{
    const ListReading list = ReadList();
    const std::vector<std::string> adopted = AdoptUnlistedPlayers();
    ReportList(list, adopted);
    // Without a list the only player may be the default one that was never named, made by an
    // earlier start: it stays the default one, and the list stays unwritten while it is.
    isDefault = profiles.empty() || (list.outcome != ListOutcome::Read && IsOnlyTheUnnamedPlayer());
    ChooseCurrentProfile(list.current);
    // A player that is not default has written the list; a list still there names no one now.
    if (isDefault && profilesFolder->FileExists(listFileName))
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

// The players of the list file whose package files exist. A list that does not parse, holds
// entries that cannot be players, or is a folder, is kept aside before anything is written.
ProfileManager::ListReading ProfileManager::ReadList()
{
    ListReading reading;
    if (profilesFolder->DirectoryExists(listFileName))
    {
        reading.outcome = ListOutcome::Damaged;
        reading.problem = KeepListAside("a folder stands in its place");
        return reading;
    }
    if (!profilesFolder->FileExists(listFileName))
        return reading;
    std::unique_ptr<MemoryStream> file = profilesFolder->OpenFile(listFileName);
    XMLDocument list;
    const pugi::xml_parse_result parsed = file ? list.LoadFromStream(*file) : pugi::xml_parse_result();
    const XMLDocument::XMLElementPtr root = parsed ? list.GetRootElement() : nullptr;
    if (!file || !parsed || !root || root->GetName() != "List")
    {
        reading.outcome = ListOutcome::Damaged;
        reading.problem = KeepListAside(!file     ? std::string("it cannot be read: no access")
                                        : !parsed ? std::string("it cannot be read: ") + parsed.description()
                                                  : std::string("it holds no list"));
        return reading;
    }
    reading.outcome = ListOutcome::Read;
    if (const std::size_t skipped = ReadEntries(list))
    {
        reading.outcome = ListOutcome::Damaged;
        reading.problem =
            KeepListAside(std::to_string(skipped) + (skipped == 1 ? " entry is" : " entries are") + " skipped");
    }
    CheckListedFiles();
    reading.current = root->HasAttribute("Current") ? root->GetAttributeValue<int>("Current") : -1;
    return reading;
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

// Renames the list to the first free "List.xmlm.damaged", "List.xmlm.damaged2", ...; says what is
// wrong and where the list is kept, for the one row that reports the list (ReportList).
std::string ProfileManager::KeepListAside(const std::string& why)
{
    const boost::filesystem::path aside = FileSaver::KeepAside(boost::filesystem::path(profilesFolderPath) / listFileName);
    if (aside.empty())
        return "is damaged (" + why + ") and could not be kept aside";
    return "is damaged (" + why + "); it is kept as " + aside.filename().string();
}

// A listed player whose file is gone is dropped; an empty file is a damaged one (a package file,
// even of an empty package, is never empty).
void ProfileManager::CheckListedFiles()
{
    for (auto entry = profiles.begin(); entry != profiles.end();)
    {
        const std::string file = PackageFileName(entry->second);
        if (!profilesFolder->FileExists(file))
        {
            GetLog()->WriteWarning("Profile \"" + entry->first + "\" is dropped from the list: its file \"" + file +
                                   "\" is missing");
            entry = profiles.erase(entry);
            continue;
        }
        boost::system::error_code error;
        if (boost::filesystem::file_size(PackagePath(entry->second), error) == 0 && !error)
            GetLog()->WriteError("Profile \"" + entry->first + "\": its file \"" + file + "\" is damaged (it is empty)");
        ++entry;
    }
}

// Every player file ("<number>m") that the list does not name is listed again under the name its
// Profile.xml holds; one that names no player is kept aside whole. The "name (file)" of each.
std::vector<std::string> ProfileManager::AdoptUnlistedPlayers()
{
    std::vector<std::string> files;
    profilesFolder->GetFiles("", files);
    std::set<int> numbers;
    for (const std::string& file : files)
    {
        int number = -1;
        if (file.size() > 1 && file.back() == 'm' && ParseProfileNumber(file.substr(0, file.size() - 1), number) &&
            PackageFileName(number) == file && !IsListedNumber(number))
            numbers.insert(number);
    }
    std::vector<std::string> adopted;
    for (const int number : numbers)
    {
        std::string why;
        const std::string name = ReadPlayerName(number, why);
        if (name.empty())
        {
            KeepPlayerFileAside(number, why);
            continue;
        }
        const std::string listed = UnusedName(name);
        profiles[listed] = number;
        adopted.push_back(listed + " (" + PackageFileName(number) + ")");
    }
    return adopted;
}

// The "Name" of the file's Profile.xml, read without loading any model; empty, with the reason,
// when there is none to read.
std::string ProfileManager::ReadPlayerName(int number, std::string& why) const
{
    std::unique_ptr<MemoryStream> file = profilesFolder->OpenFile(PackageFileName(number));
    if (!file)
    {
        why = "it cannot be read";
        return {};
    }
    if (file->GetSize() == 0)
    {
        why = "it is empty";
        return {};
    }
    MemoryPackage package(boost::filesystem::path(), true);
    package.LoadDirectoryTree(*file); // a cut file still gives what comes before the cut
    std::unique_ptr<MemoryStream> profileFile = package.OpenFile(std::string(profileModelPath) + GetModelFileExtension());
    XMLDocument profile;
    if (!profileFile || !profile.LoadFromStream(*profileFile))
    {
        why = "it holds no readable Profile.xml";
        return {};
    }
    const XMLDocument::XMLAttributePtr name = profile.GetRootElement()->GetAttribute("Name");
    if (!name || name->value.empty())
        why = "its Profile.xml names no player";
    return name ? name->value : std::string();
}

void ProfileManager::KeepPlayerFileAside(int number, const std::string& why)
{
    const std::string file = PackageFileName(number);
    const boost::filesystem::path aside = FileSaver::KeepAside(boost::filesystem::path(PackagePath(number)));
    if (aside.empty())
        GetLog()->WriteError("Profile file \"" + file + "\" is damaged (" + why +
                             ") and could not be kept aside; its number is not given to a new player");
    else
        GetLog()->WriteWarning("Profile file \"" + file + "\" is damaged (" + why + "); it is kept as " +
                               aside.filename().string());
}

// One row for the list: damaged (an error), missing or leaving players out (a warning), with the
// players listed again from their files. The unnamed default player has no list: no row.
void ProfileManager::ReportList(const ListReading& reading, const std::vector<std::string>& adopted) const
{
    std::string found;
    for (const std::string& player : adopted)
        found += (found.empty() ? "" : ", ") + player;
    const std::string list = std::string("The profile list ") + listFileName;
    if (reading.outcome == ListOutcome::Damaged)
        GetLog()->WriteError(list + " " + reading.problem +
                             (!found.empty()      ? "; it is rebuilt from the players' files: " + found
                              : profiles.empty() ? "; no player's file is there"
                                                 : ""));
    else if (reading.outcome == ListOutcome::Missing && !found.empty() && !IsOnlyTheUnnamedPlayer())
        GetLog()->WriteWarning(list + " is missing; it is rebuilt from the players' files: " + found);
    else if (reading.outcome == ListOutcome::Read && !found.empty())
        GetLog()->WriteWarning(list + " left out players whose files are there; they are listed again: " + found);
}

// The list's current player, else the first by name; a new default player when none can be.
void ProfileManager::ChooseCurrentProfile(int listedCurrent)
{
    if (!IsListedNumber(listedCurrent) && !profiles.empty())
        listedCurrent = profiles.begin()->second;
    if (IsListedNumber(listedCurrent))
        SetCurrentProfileByIndex(listedCurrent);
    if (!currentProfile)
        AddProfile(UnusedName(defaultProfileName), FirstFreeNumber());
}

bool ProfileManager::IsOnlyTheUnnamedPlayer() const
{
    return profiles.size() == 1 && profiles.begin()->first == defaultProfileName;
}

// The name, or when a player has it already the first free "name (2)", "name (3)", ...
std::string ProfileManager::UnusedName(const std::string& name) const
{
    std::string unused = name;
    for (int suffix = 2; HasProfile(unused); ++suffix)
        unused = name + " (" + std::to_string(suffix) + ")";
    return unused;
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

// The current player's entry is found by its number: the name in its Profile.xml may differ from
// the listed one (a player listed again under a name that was taken).
void ProfileManager::OnRename(const std::string& previousName)
{
    isDefault = false;
    const std::string newName = currentProfile->GetName();
    auto listed = std::find_if(profiles.begin(), profiles.end(),
                               [this](const auto& entry) { return entry.second == currentNumber; });
    if (listed != profiles.end() && listed->first != newName)
    {
        if (HasProfile(newName))
        {
            GetLog()->WriteWarning("Profile \"" + listed->first + "\" is not renamed: \"" + newName +
                                   "\" belongs to another player");
            currentProfile->GetModel().GetData().Set("Name", previousName);
            return;
        }
        profiles.erase(listed);
        profiles[newName] = currentNumber;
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

    if (!currentProfile)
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
    // With the temporary files a killed save left, and no queued save of it writes it back.
    if (!FileSaver::Remove(boost::filesystem::path(PackagePath(number))))
        GetLog()->WriteError("Profile file \"" + PackageFileName(number) + "\" of the deleted player could not be removed");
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
