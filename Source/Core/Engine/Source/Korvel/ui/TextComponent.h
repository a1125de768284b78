/*
 * A component that wraps one text mesh. The mesh is built from an optional name and exposed
 * through mutable and const accessors, and GetName reports a fixed component type name.
 */
#pragma once
#include <Korvel/ecs/Component.h>
#include <Korvel/rendering/TextMesh.h>

#include <string_view>

namespace Korvel
{
    // A component that owns one text mesh.
    class TextComponent : public Component
    {
    public:
        explicit TextComponent(std::string_view aName = {}) : myText(aName) {}
        const char* GetName() const override { return "TextComponent"; }

        TextMesh& GetText() { return myText; }
        const TextMesh& GetText() const { return myText; }

    private:
        TextMesh myText;
    };
}
