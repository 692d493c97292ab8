#pragma once

// RegisterVector<T>("vector_Name"): the Lua class of a std::vector of engine values. Never of
// pointers: a vector of owning pointers would hold engine objects past their owners' lives (lists
// of objects are object lists, Kavo/object/ObjectList.h), and one of raw pointers would dangle.
// Every index is checked: "at", "get", "get_ref", "set" and "back" raise a Lua error outside the
// vector instead of reading past it. Nothing a script holds can dangle: "get_ref" hands out an
// element handle that keeps the vector alive and looks the element up at each use, and
// "get_iterator" walks by index while holding the vector.

#include "Kavo/application/LuaBinding.h"
#include "Kavo/application/LuaMainThread.h"

#include <luabind/detail/has_get_pointer.hpp>

#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace Kavo
{

// Elements that "get_ref" hands out by reference: engine classes. Numbers, strings and smart
// pointers are Lua values and come back as copies. Specialise for an element that differs.
template <typename T>
struct VectorElementByReference
    : std::integral_constant<bool, std::is_class<T>::value && !std::is_same<T, std::string>::value &&
                                       !luabind::detail::has_get_pointer<T>::value>
{
};

// Elements that hold pointers: pointers of any kind (luabind's get_pointer), and vectors of them.
template <typename T> struct VectorElementHoldsPointers : luabind::detail::has_get_pointer<T>
{
};
template <typename T> struct VectorElementHoldsPointers<std::vector<T>> : VectorElementHoldsPointers<T>
{
};

// What "get_ref" returns for an element class: luabind treats it as a smart pointer (through
// get_pointer below), and luabind asks for the pointer at every use. It holds the vector's Lua
// value, so the vector lives as long as the handle; the element is found anew each time, so a
// vector that grew (and moved its elements) is no danger. An index the vector no longer has raises
// a Lua error.
template <typename T> class VectorElementPointer
{
public:
    VectorElementPointer(const luabind::object& owner, std::vector<T>* vector, unsigned index)
        : owner(owner), vector(vector), index(index)
    {
    }

    T* get() const
    {
        if (index >= vector->size())
            throw std::out_of_range("the vector has no element " + std::to_string(index) + " any more");
        return &(*vector)[index];
    }

private:
    MainThreadLuaValue owner;
    std::vector<T>* vector;
    unsigned index;
};

template <typename T> T* get_pointer(const VectorElementPointer<T>& pointer) { return pointer.get(); }

// The Lua iterator of "get_iterator": copies of the elements, by index, holding the vector.
luabind::object MakeVectorIterator(const luabind::object& vector);

template <typename T> struct VectorBinding
{
    using Vector = std::vector<T>;
    static constexpr bool byReference = VectorElementByReference<T>::value;
    using Reference = std::conditional_t<byReference, VectorElementPointer<T>, T>;

    static void PushBack(Vector& vector, const T& value) { vector.push_back(value); }

    static T Back(const Vector& vector)
    {
        if (vector.empty())
            throw std::out_of_range("back of an empty vector");
        return vector.back();
    }

    // std::vector::empty and size are noexcept and cannot be bound directly.
    static bool Empty(const Vector& vector) { return vector.empty(); }
    static unsigned Size(const Vector& vector) { return static_cast<unsigned>(vector.size()); }

    static T At(const Vector& vector, unsigned index) { return vector.at(index); }
    static void Set(Vector& vector, unsigned index, const T& value) { vector.at(index) = value; }

    static Reference GetRef(const luabind::object& self, unsigned index)
    {
        Vector* vector = luabind::object_cast<Vector*>(self);
        const T& element = vector->at(index);
        if constexpr (byReference)
            return VectorElementPointer<T>(self, vector, index);
        else
            return element;
    }

    static luabind::object GetIterator(const luabind::object& self) { return MakeVectorIterator(self); }
};

template <typename T> luabind::scope RegisterVector(const char* name)
{
    static_assert(!VectorElementHoldsPointers<T>::value,
                  "a Lua vector class holds values: hand lists of objects out as object lists (ObjectList.h)");
    using Binding = VectorBinding<T>;
    using Vector = typename Binding::Vector;
    return luabind::class_<Vector>(name)
        .def(luabind::constructor<>())
        .def(luabind::constructor<const Vector&>())
        .def("push_back", &Binding::PushBack)
        .def("back", &Binding::Back)
        .def("empty", &Binding::Empty)
        .def("size", &Binding::Size)
        .def("at", &Binding::At)
        .def("get_ref", &Binding::GetRef)
        .def("get", &Binding::At)
        .def("set", &Binding::Set)
        .def("get_iterator", &Binding::GetIterator);
}

} // namespace Kavo
