// Declares a stored property (like OSTREL_PLAIN_PROPERTY, but back in the public section and
// taking a braced default) with its getter and setter inside a class body: the getter is
// `Name()`, the setter `SetName(value)`, the field `Name_` is private. Used by the data-holder
// classes whose properties store without checks.
#pragma once

#define OSTREL_PROPERTY(Type, Name, ...)                                                       \
public:                                                                                        \
    Type Name() const { return Name##_; }                                                      \
    void Set##Name(Type value) { Name##_ = value; }                                            \
                                                                                               \
private:                                                                                       \
    Type Name##_ = __VA_ARGS__;                                                                \
                                                                                               \
public:
