/*
 * Registers the Actor and Layer pin types with the script graph registry. Each type is encoded by
 * SerializeRaw, decoded by its own function and given a display record.
 */
#include <Korvel/scripting/ScriptGraphEngineTypes.h>

#include <Korvel/ecs/Actor.h>
#include <Korvel/scripting/ScriptGraphRegistry.h>

#include <cstring>

static_assert(sizeof(Korvel::Actor) == 16, "the graph-file encoding of an actor is 16 bytes");

void DeserializeActor(const ScriptGraphBytes& aBytes, void* aObject)
{
	auto& actor = *static_cast<Korvel::Actor*>(aObject);
	if (aBytes.empty())
		return;
	std::uint8_t image[16] = {};
	Korvel::ActorID id = actor.GetID();
	std::memcpy(image, &id, sizeof(id));
	// Input of up to 16 bytes overlays the start of the image, and the current id fills whatever
	// the input leaves. Longer input zeroes the image. In both cases only sizeof(id) bytes are
	// taken back as the id.
	if (aBytes.size() <= sizeof(image))
		std::memcpy(image, aBytes.data(), aBytes.size());
	else
		std::memset(image, 0, sizeof(image));
	std::memcpy(&id, image, sizeof(id));
	actor = Korvel::Actor(id, nullptr);
}

void DeserializeLayer(const ScriptGraphBytes& aBytes, void* aObject)
{
	if (!aBytes.empty())
		*static_cast<Korvel::Layer**>(aObject) = nullptr;
}

void RegisterEngineScriptTypes()
{
	ScriptGraphRegistry& registry = GetScriptGraphRegistry();
	registry.RegisterType<Korvel::Actor>("Actor", &SerializeRaw<Korvel::Actor>, &DeserializeActor);
	registry.AddTypeDisplay(typeid(Korvel::Actor), "Actor", { 0, 172, 247, 255 }, 0);
	registry.RegisterType<Korvel::Layer*>("Layer", &SerializeRaw<Korvel::Layer*>, &DeserializeLayer);
	registry.AddTypeDisplay(typeid(Korvel::Layer*), "Layer", { 163, 207, 57, 255 }, 0);
}

void RegisterScriptGraphEngineTypes()
{
	RegisterEngineScriptTypes();
}
