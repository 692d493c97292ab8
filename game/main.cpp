#include "Kavo/application/Game.h"
#include "Kavo/application/GameMain.h"

#include <memory>

int main(int argumentCount, char* arguments[])
{
    return Kavo::GameMain(argumentCount, arguments, [] { return std::unique_ptr<Kavo::IGame>(new Game); });
}
