/*
 * Gives a cursor object its operating-system cursor: construction and a later data pull both end
 * in the same loading step, which tries the animated file, then the static one, then the
 * application's default.
 */
#include "Kavo/application/Cursor.h"

#include "Kavo/application/Application.h"
#include "Kavo/application/SystemCursor.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/Storage.h"

namespace Kavo
{

Cursor::Cursor(const std::string& modelPath) : Object(modelPath)
{
    // With false, Object's own pull is skipped and only the system cursor is loaded.
    PullDataFrom(GetModel(), false);
}

Cursor::~Cursor()
{
    systemCursor.reset();
}

bool Cursor::PullDataFrom(Model& model, bool flag)
{
    bool result = true;
    if (flag)
        result = Object::PullDataFrom(model, flag);
    LoadSystemCursor();
    return result;
}

void Cursor::Save(bool withChildren)
{
    Object::PushData(withChildren, false);
}

void Cursor::LoadSystemCursor()
{
    Application* application = GetApplication();
    const Storage* storage = GetDataServices().storage;
    if (!application)
        return;
    if (storage)
    {
        const std::string folder = "Cursors/" + GetName() + "/";
        Storage::OpenedFile file = storage->OpenFile(folder + "System.ani");
        if (!file.second)
            file = storage->OpenFile(folder + "System.cur");
        if (file.second)
            systemCursor = application->CreateSystemCursor(boost::shared_ptr<Stream>(std::move(file.second)));
    }
    // Fills only an empty pointer, so a reload that opens neither file keeps the cursor loaded
    // earlier.
    if (!systemCursor)
        systemCursor = application->CreateDefaultSystemCursor();
}

} // namespace Kavo
