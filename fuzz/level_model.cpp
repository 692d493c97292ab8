// Builds a match-3 level model from arbitrary bytes and plays it: the bytes are not XML text but
// the board's values (its keys, and for each cell its place, chip, stone, back, chain and spawn
// flag), written into a level that inherits the test levels' base. The board is made through the
// object factory with its level script, shown, and updated for a few frames with clicks on cells.
// The fixtures of tests/data/match3 provide the chips, items and script.
#include "Kavo/Gameplays/Match3/Board.h"
#include "Kavo/application/InputEvent.h"
#include "Kavo/application/MathHelpers.h"
#include "Kavo/application/ScriptManager.h"
#include "Kavo/object/FramePipes.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/object/RegisterObjectTypes.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/MemoryPackage.h"
#include "Kavo/resources/ModelManager.h"
#include "Kavo/resources/Storage.h"
#include "tests/support/TestGame.h"

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>

#include <cstdint>
#include <cstring>
#include <string>

namespace
{

using Kavo::Match3::Board;

// Takes values from the front of the bytes; zeros once they are used up.
class Values
{
public:
    Values(const unsigned char* data, std::size_t size) : data(data), size(size) {}

    bool Empty() const { return position >= size; }
    std::uint8_t Byte() { return position < size ? data[position++] : 0; }
    std::int32_t Int32()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | Byte();
        return static_cast<std::int32_t>(value);
    }
    // Mostly small board-like numbers; now and then any 32-bit value.
    std::int32_t Place()
    {
        const std::uint8_t kind = Byte();
        if (kind < 200)
            return kind % 12;
        if (kind < 250)
            return static_cast<std::int8_t>(Byte());
        return Int32();
    }
    float Float()
    {
        const std::int32_t bits = Int32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    template <std::size_t N> const char* OneOf(const char* const (&choices)[N]) { return choices[Byte() % N]; }

private:
    const unsigned char* data;
    std::size_t size;
    std::size_t position = 0;
};

const char* const Chips[] = {"",           "Chips/Red",        "Chips/Green", "Chips/Blue",    "Chips/Plain",
                             "Chips/Joker", "Chips/OrbCloning", "Chips/Crate", "Chips/Scripted", "Chips/Bonus",
                             "Chips/Fading", "Chips/Missing",    "Items/Stone", "Cells/Background"};
const char* const Items[] = {"", "Items/Stone", "Items/Back", "Items/Chain", "Items/Empty", "Chips/Red", "Items/None"};

std::string Attribute(const std::string& name, const std::string& value) { return " " + name + "=\"" + value + "\""; }

std::string ItemRecord(Values& values, const char* key, bool withState)
{
    const std::string path = values.OneOf(Items);
    if (path.empty())
        return std::string();
    std::string record = "<Data NAME=\"" + std::string(key) + "\"" + Attribute("Path", path);
    if (withState)
        record += Attribute("StateIndex", std::to_string(static_cast<std::int8_t>(values.Byte())));
    return record + "/>";
}

std::string CellRecord(Values& values)
{
    const std::uint8_t flags = values.Byte();
    std::string record = "<Data";
    if (!(flags & 0x80))
        record += Attribute("I", std::to_string(values.Place())) + Attribute("J", std::to_string(values.Place()));
    if (flags & 1)
        record += Attribute("IsSpawn", "true");
    record += ">";
    const std::string chip = values.OneOf(Chips);
    if (!chip.empty())
        record += "<Data NAME=\"" + std::string(flags & 2 ? "BonusChip" : "Chip") + "\"" + Attribute("Path", chip) + "/>";
    if (flags & 4)
        record += ItemRecord(values, "Stone", false);
    if (flags & 8)
        record += ItemRecord(values, "Back", true);
    if (flags & 16)
        record += ItemRecord(values, "Chain", true);
    return record + "</Data>";
}

std::string LevelText(Values& values)
{
    std::string keys;
    const std::uint8_t chosen = values.Byte();
    if (chosen & 1)
        keys += Attribute("CellBlowType", std::to_string(values.Byte() % 5));
    if (chosen & 2)
        keys += Attribute("GameMode", std::to_string(values.Byte() % 4));
    if (chosen & 4)
        keys += Attribute("FillWithRandomChipsOnStart", values.Byte() & 1 ? "true" : "false");
    if (chosen & 8)
        keys += Attribute("CellSize", std::to_string(values.Float()));
    if (chosen & 16)
        keys += Attribute("OrthogonalVelocity", std::to_string(values.Float()));
    if (chosen & 32)
        keys += Attribute("ShowTime", std::to_string(values.Float()));
    std::string cells;
    for (int count = 0; count < 64 && !values.Empty(); ++count)
        cells += CellRecord(values);
    return "<Model PARENT=\"Levels/BoardBase\" TYPE=\"Kavo::Match3::Board\"" + keys + "><Array NAME=\"Cells\">" +
           cells + "</Array></Model>";
}

// Everything a board needs, made once for the process.
struct World
{
    World()
    {
        Kavo::DataServices& services = Kavo::GetDataServices();
        services.modelManager = &models;
        services.storage = &storage;
        storage.Mount(KAVO_FUZZ_MATCH3_DATA, true);
        level = boost::make_shared<Kavo::MemoryPackage>(
            boost::filesystem::temp_directory_path() / "kavo-fuzz-no-such-folder" / "level.mem", false);
        storage.MovePackage(level, 0);
        Kavo::SetObjectFactory(&factory);
        Kavo::RegisterObjectTypes(factory);
        Kavo::ScriptManager::GetInstance()->SetStorage(&storage);
        Board::SetMousePositionSource([this] { return mouse; });
    }

    Kavo::ModelManager models;
    Kavo::Storage storage;
    boost::shared_ptr<Kavo::MemoryPackage> level;
    Kavo::ObjectFactory factory;
    KavoTest::TestGame game;
    Kavo::Vector mouse;
};

World& TheWorld()
{
    static World* world = new World; // left to the process's end: scripts may hold its objects
    return *world;
}

// A press and a release at a place the bytes choose, straight to the board as the game routes them.
void Click(World& world, Values& values, Board& board)
{
    world.mouse = Kavo::Vector(static_cast<float>(values.Byte()) * 8.0f, static_cast<float>(values.Byte()) * 8.0f);
    for (Kavo::InputEventType::Type type : {Kavo::InputEventType::MouseDown, Kavo::InputEventType::MouseUp})
        board.OnInputEvent(Kavo::InputEvent(type, 0, Kavo::MouseButton::Left, world.mouse, 0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    World& world = TheWorld();
    Values values(data, size);
    Kavo::SetRandomState(12345);
    const std::string text = LevelText(values);
    world.level->WriteFile("Levels/Fuzz.xml",
                           boost::make_shared<Kavo::MemoryStream>(text.data(), static_cast<std::uint32_t>(text.size())));
    world.models.UnregisterModel("Levels/Fuzz");
    const boost::shared_ptr<Board> board = boost::dynamic_pointer_cast<Board>(Kavo::CreateObject("Levels/Fuzz"));
    if (!board)
        return 0;
    board->AttachTo(world.game.GetRootObject());
    for (int frame = 0; frame < 16; ++frame)
    {
        if (frame % 4 == 3)
            Click(world, values, *board);
        world.game.Update(0.125f);
    }
    board->Detach();
    return 0;
}
