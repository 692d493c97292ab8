#pragma once

#include "Kavo/Gameplays/Match3/Board.h"
#include "Kavo/Gameplays/Match3/Cell.h"
#include "Kavo/Gameplays/Match3/StateAnimation.h"
#include "Kavo/application/ScriptManager.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/FramePipes.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/object/RegisterObjectTypes.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/DataStorage.h"
#include "Kavo/resources/ModelManager.h"
#include "Kavo/resources/Storage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace KavoTest
{

// Stands in for the sprite animations of item states: a state is animated when the test says
// so, and the test ends its animation by hand.
class FakeStateAnimations : public Kavo::Match3::StateAnimationAccess
{
public:
    bool HasAnimation(Kavo::Object& state) override { return animated.count(&state) != 0; }
    void SetFinishCallback(Kavo::Object& state, const boost::function<void()>& callback) override
    {
        finish[&state] = callback;
    }
    void RewindToFirstFrame(Kavo::Object& state) override { ++rewinds[&state]; }

    // Runs the state's finish callback, as its animation reaching the end would.
    void End(Kavo::Object& state)
    {
        boost::function<void()> callback = finish[&state];
        if (!callback.empty())
            callback();
    }

    std::map<Kavo::Object*, bool> animated;
    std::map<Kavo::Object*, boost::function<void()>> finish;
    std::map<Kavo::Object*, int> rewinds;
};

// Models of tests/data/match3, the factory, a test game and the log rows; cells made from
// records with a fill function that counts its calls.
class Match3Fixture : public ::testing::Test
{
protected:
    Match3Fixture()
    {
        Kavo::DataServices& services = Kavo::GetDataServices();
        services.modelManager = &models;
        services.storage = &storage;
        storage.Mount(boost::filesystem::path(KAVO_TEST_DATA) / "match3", true);
        Kavo::SetObjectFactory(&factory);
        Kavo::RegisterObjectTypes(factory);
        Kavo::ScriptManager::GetInstance()->SetStorage(&storage);
    }

    ~Match3Fixture() override
    {
        Kavo::Match3::SetStateAnimationAccess(nullptr);
        Kavo::ScriptManager::GetInstance()->SetStorage(nullptr);
        Kavo::SetObjectFactory(nullptr);
        Kavo::DataServices& services = Kavo::GetDataServices();
        services.modelManager = nullptr;
        services.storage = nullptr;
    }

    // A record with "Chip"{Path} when chip is given, and the further sub-records.
    static Kavo::DataStorage Record(const std::string& chip = std::string())
    {
        Kavo::DataStorage record;
        if (!chip.empty())
            SetPath(record, "Chip", chip);
        return record;
    }
    static void SetPath(Kavo::DataStorage& record, const std::string& key, const std::string& path,
                        int stateIndex = -1)
    {
        Kavo::DataStorage item;
        item.Set("Path", path);
        if (stateIndex != -1)
            item.Set("StateIndex", stateIndex);
        record.Set(key, item);
    }

    Kavo::Match3::CellPtr MakeCell(const Kavo::DataStorage& record)
    {
        Kavo::Match3::CellPtr cell = Kavo::CreateObject<Kavo::Match3::Cell>(
            record, std::string("Cells/Background"), [this] { return nextChip; }, [this] { ++fills; });
        cell->AttachTo(game.GetRootObject());
        return cell;
    }

    Kavo::Vector ChipPosition(const Kavo::Match3::Cell& cell) const
    {
        return cell.GetChip()->GetTransform()->GetPosition();
    }

    void Step(float dt = 0.125f) { Kavo::RunUpdatePipe(game.GetRootObject(), dt); }

    static bool AnyCellBusy(const Kavo::Match3::Board& board)
    {
        for (const Kavo::Match3::CellPtr& cell : board.GetNonEmptyCells())
            if (cell->IsBusy())
                return true;
        return false;
    }

    // Steps until no cell of the board is busy, five steps at least.
    void Settle(const Kavo::Match3::Board& board)
    {
        for (int n = 0; n < 200; ++n)
        {
            Step(0.0625f);
            if (n > 4 && !AnyCellBusy(board))
                return;
        }
        ADD_FAILURE() << "the board did not settle";
    }

    Kavo::ModelManager models;
    Kavo::Storage storage;
    Kavo::ObjectFactory factory;
    TestGame game;
    LogCapture log;
    std::string nextChip = "Chips/Green";
    int fills = 0;
};

} // namespace KavoTest
