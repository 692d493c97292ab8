#pragma once

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kavo
{

class Package;
class Profile;
class XMLDocument;

// The players of this user. Each player's models live in one memory-package file ("<number>m")
// of the profiles folder; the list file "List.xmlm" names the players and the current one. The
// current player's package is mounted in the storage list so that its models override the data.
// The files are the players' data and the list only names them: a start lists again every player
// file the list lost, and no default or new player is ever written over a player's file.
class ProfileManager
{
public:
    ProfileManager(const std::wstring& profilesFolder, const std::string& defaultProfileModelPath);
    ProfileManager(const ProfileManager&) = delete;
    ProfileManager& operator=(const ProfileManager&) = delete;
    ~ProfileManager();

    // A name that is not listed is reported and changes nothing.
    void SetCurrentProfile(const std::string& name);
    void SetCurrentProfileByIndex(int number);
    // A name that is already listed is refused: every player keeps their own entry.
    void CreateProfile(const std::string& name);
    void DeleteProfile(const std::string& name);
    void SaveList();

    // A profile that is switched away from lives on, detached, while someone (a script) holds it.
    const boost::shared_ptr<Profile>& GetCurrentProfile() const { return currentProfile; }
    bool HasProfile(const std::string& name) const { return profiles.count(name) != 0; }
    // The number listed for the name; -1 for a name that is not listed.
    int GetProfileIndex(const std::string& name) const;
    // Every listed name with its number, in byte order of the names.
    const std::map<std::string, int>& GetProfiles() const { return profiles; }
    bool IsCurrentProfileDefault() const { return isDefault; }

    // Fired after every switch of the current profile.
    void SetChangeCallback(boost::function<void()> callback) { onChange = std::move(callback); }

private:
    enum class ListOutcome
    {
        Missing, // no list file
        Damaged, // kept aside (or it could not be); the entries it still named are read
        Read,    // read; entries without a package file are dropped
    };

    struct ListReading
    {
        ListOutcome outcome = ListOutcome::Missing;
        int current = -1;    // the list's current number, -1 when it names none
        std::string problem; // what is wrong with a damaged list and where it is kept
    };

    ListReading ReadList();
    std::size_t ReadEntries(const XMLDocument& list);
    std::string KeepListAside(const std::string& why);
    void CheckListedFiles();
    std::vector<std::string> AdoptUnlistedPlayers();
    std::string ReadPlayerName(int number, std::string& why) const;
    void KeepPlayerFileAside(int number, const std::string& why);
    void ReportList(const ListReading& reading, const std::vector<std::string>& adopted) const;
    void ChooseCurrentProfile(int listedCurrent);
    bool IsOnlyTheUnnamedPlayer() const;
    std::string UnusedName(const std::string& name) const;
    void AddProfile(const std::string& name, int number);
    void ReleaseCurrentProfile(bool saveItsPackage);
    void OnRename(const std::string& previousName);
    std::string PackageFileName(int number) const;
    std::wstring PackagePath(int number) const;
    bool IsListedNumber(int number) const;
    int FirstFreeNumber() const;

    boost::function<void()> onChange;
    std::wstring profilesFolderPath;
    boost::shared_ptr<Package> profilesFolder;
    std::string defaultProfileModelPath;
    boost::shared_ptr<Profile> currentProfile;
    int currentNumber = -1;
    boost::shared_ptr<Package> currentPackage;
    std::map<std::string, int> profiles;
    bool isDefault = true;
};

} // namespace Kavo
