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

void RegisterEngineScriptNodes()
{
	RegisterEngineScriptTypes();
	RegisterEngineScriptNodeClasses();
}

void RegisterEngineScriptTypes()
{
	ScriptGraphRegistry& registry = GetScriptGraphRegistry();
	registry.RegisterType<Korvel::Actor>("Actor", &SerializeRaw<Korvel::Actor>, &DeserializeActor);
	registry.AddTypeDisplay(typeid(Korvel::Actor), "Actor", { 0, 172, 247, 255 }, 0);
	registry.RegisterType<Korvel::Layer*>("Layer", &SerializeRaw<Korvel::Layer*>, &DeserializeLayer);
	registry.AddTypeDisplay(typeid(Korvel::Layer*), "Layer", { 163, 207, 57, 255 }, 0);
}

void RegisterEngineScriptNodeClasses()
{
	RegisterEngineScriptEventNodes();
	// The engine's flow-control, layer, actor, engine-setting, logging,
	// component and audio nodes ("SGNode_FlowControlCallCustom" to
	// "SGNode_AudioPlayMusic") are registered here, under their full class
	// names, once the engine script nodes are built. Until then documents
	// that name them fail to load.
}

void RegisterEngineScriptEventNodes()
{
	// The engine's event classes ("SGNode_EventTick", "SGNode_EventStart",
	// the UI button, trigger, shape-hit and cutscene events, the seven key
	// events and the seven UI events) are registered here once they are
	// built. Script components already fire their entry points by name.
}

void RegisterScriptGraphEngineTypes()
{
	RegisterEngineScriptTypes();
}
