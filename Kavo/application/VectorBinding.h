#pragma once

// RegisterVector<T>("vector_Name"): the Lua class of a std::vector of engine values.
// Every index is checked: "at", "get", "get_ref", "set" and "back" raise a Lua error outside the
// vector instead of reading past it.

#include "Kavo/application/LuaBinding.h"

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
    : std::integral_constant<bool, std::is_class<T>::value && !std::is_same<T, std::string>::value>
{
};

template <typename T> struct VectorBinding
{
    using Vector = std::vector<T>;
    using Reference = std::conditional_t<VectorElementByReference<T>::value, T&, T>;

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
    static Reference GetRef(Vector& vector, unsigned index) { return vector.at(index); }
    static void Set(Vector& vector, unsigned index, const T& value) { vector.at(index) = value; }
    static Vector& Self(Vector& vector) { return vector; }
};

template <typename T> luabind::scope RegisterVector(const char* name)
{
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
        .def("get_iterator", &Binding::Self, luabind::return_stl_iterator);
}

} // namespace Kavo
