#pragma once

#include "Kavo/application/Vector.h"
#include "Kavo/object/Object.h"

#include <boost/function.hpp>

#include <vector>

namespace Kavo
{

// One cell of an ObjectGrid: an object whose children are its content, placed inside the cell's
// rectangle (from its origin, the top-left corner) by a horizontal and a vertical justification
// (-1 left or top, 0 centre, 1 right or bottom). It grows to fit what is added while AutoSize is on
// and tells its grid through its size callbacks. Made only by its grid.
class ObjectGridCell : public Object
{
public:
    using SizeCallback = boost::function<void()>;

    // A cell with a Transform named "Transform".
    ObjectGridCell();

    // Measures the object with its children, attaches it, grows the content size and (with
    // AutoSize) the cell, then places it.
    void AddObject(const ObjectPtr& object);
    // Detaches one of the cell's objects; the content size shrinks to what remains, the cell does
    // not.
    void RemoveObject(const ObjectPtr& object);
    // Null before any object was attached.
    const Children* GetObjects() const { return GetChildren(); }
    // Detaches every object; the sizes stay.
    void Clear();

    // Stores the flag and fits the cell to its objects (which can shrink it).
    void SetAutoSize(bool autoSize);
    bool GetAutoSize() const { return autoSize; }
    const Vector& GetContentSize() const { return contentSize; }

    // A new size places the objects again; with notify, the size callbacks run in order.
    void SetSize(const Vector& newSize, bool notify);
    virtual Vector GetSize() const { return size; }

    // Each stores the value and places every object again.
    void SetHorisontalJustify(int justify);
    void SetVerticalJustify(int justify);
    int GetHorisontalJustify() const { return horisontalJustify; }
    int GetVerticalJustify() const { return verticalJustify; }

    // Sets the object's Transform position to the justified point of the cell.
    void PlaceObject(const ObjectPtr& object);

    void AddSizeCallback(const SizeCallback& callback) { sizeCallbacks.push_back(callback); }
    void ClearSizeCallbacks() { sizeCallbacks.clear(); }

private:
    void PlaceObjects();
    Vector LargestObjectSize() const;

    std::vector<SizeCallback> sizeCallbacks;
    Vector size;
    Vector contentSize;
    int horisontalJustify = 0;
    int verticalJustify = 0;
    bool autoSize = true;
};

using ObjectGridCellPtr = boost::shared_ptr<ObjectGridCell>;

} // namespace Kavo
