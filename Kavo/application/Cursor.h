#pragma once

#include "Kavo/object/Object.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace Kavo
{

class SystemCursor;

// The object of one cursor model, drawn under the cursors root, with the operating-system cursor
// made from its files "Cursors/<name>/System.ani" or "System.cur" (the arrow when neither loads).
class Cursor : public Object
{
public:
    explicit Cursor(const std::string& modelPath);
    ~Cursor() override;

    // With the flag, the object's own data first; then the system cursor again.
    bool PullDataFrom(Model& model, bool flag) override;

    using Object::Save;
    // Writes the cursor's state into its model (with the flag, its children's too) without
    // writing files; Object's const Save writes the model files.
    virtual void Save(bool withChildren);

    const boost::shared_ptr<SystemCursor>& GetSystemCursor() const { return systemCursor; }

private:
    void LoadSystemCursor();

    boost::shared_ptr<SystemCursor> systemCursor;
};

} // namespace Kavo
