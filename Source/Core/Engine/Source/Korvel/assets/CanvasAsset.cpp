/*
 * Loads a canvas JSON file into a shared document and builds its elements into a scene. Load
 * parses into a fresh document and swaps it in under the mutex only once it passes, so a failure
 * keeps the old tree. Instantiate copies the pointer under that lock and builds outside it.
 * BuildElements makes one actor per element that has a string DisplayName. For each record whose
 * Type is a string and that UIJson does not complain about, AddComponentFromRecord adds one
 * component.
 */
#include <Korvel/assets/CanvasAsset.h>

#include <Korvel/assets/LoadFault.h>
#include <Korvel/components/ScriptComponent.h>
#include <Korvel/ui/UIElements.h>
#include <Korvel/ui/UIJson.h>

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace Korvel
{
	namespace
	{
		// Compared case-sensitively: "Main_Canvas" loads, "main_canvas" does not.
		constexpr std::string_view CanvasSuffix = "_Canvas";

		// Adds the component a record's type names and hands it the record.
		// False for a type that adds nothing.
		bool AddComponentFromRecord(const Actor& aActor, std::string_view aType, const JsonValue& aRecord)
		{
			if (aType == "Sprite")
			{
				UISpriteComponent::LoadFromJson(*aActor.AddUISprite(), aRecord);
			}
			else if (aType == "Button")
			{
				UIButtonComponent::LoadFromJson(*aActor.AddUIButton(), aRecord);
			}
			else if (aType == "Script")
			{
				aActor.AddComponent<ScriptComponent>()->LoadScriptAssets(aRecord);
			}
			else if (aType == "Text")
			{
				UITextComponent::LoadFromJson(*aActor.AddUIText(), aRecord);
			}
			else if (aType == "MultiSprite")
			{
				UIMultiSpriteComponent::LoadFromJson(*aActor.AddComponent<UIMultiSpriteComponent>(), aRecord);
			}
			else if (aType == "Slider")
			{
				UISliderComponent::LoadFromJson(*aActor.AddUISlider(), aRecord);
			}
			else if (aType == "Conditional")
			{
				UIConditionalSpriteComponent::LoadFromJson(*aActor.AddUIConditionalSprite(), aRecord);
			}
			else
			{
				// The caller ignores this result, so a record of an unknown type adds nothing and
				// prints nothing.
				return false;
			}
			return true;
		}
	}

	bool CanvasAsset::Load(const std::filesystem::path& aPath)
	{
		// The length test keeps substr in range: a name like "UI" is shorter than the suffix and
		// is refused.
		if (myName.size() < CanvasSuffix.size() || std::string_view(myName).substr(myName.size() - CanvasSuffix.size()) != CanvasSuffix)
		{
			return false;
		}
		auto document = std::make_shared<JsonDocument>();
		if (!document->LoadFromFile(aPath.string()))
		{
			NoteLoadFault(document->DescribeLoadFailure());
			return false;
		}
		const JsonValue& root = document->GetRoot();
		if (!root.IsObject() || !root.HasMember("Elements"))
		{
			NoteLoadFault("it has no \"Elements\" member");
			return false;
		}
		// Only the pointer swap is locked; a caller that copied the old pointer keeps that tree
		// alive.
		std::lock_guard lock(myDocumentMutex);
		myDocument = std::move(document);
		return true;
	}

	std::shared_ptr<const JsonDocument> CanvasAsset::GetDocument() const
	{
		std::lock_guard lock(myDocumentMutex);
		return myDocument;
	}

	void CanvasAsset::Instantiate(Scene& aScene) const
	{
		const std::shared_ptr<const JsonDocument> document = GetDocument();
		if (document)
		{
			BuildElements(aScene, document->GetRoot());
		}
	}

	void CanvasAsset::BuildElements(Scene& aScene, const JsonValue& aRoot) const
	{
		if (!aRoot.IsObject())
		{
			return;
		}
		const auto elements = aRoot.FindMember("Elements");
		if (elements == aRoot.MemberEnd() || !elements->value.IsArray())
		{
			return;
		}
		rapidjson::SizeType elementIndex = 0;
		for (const JsonValue& element : elements->value.GetArray())
		{
			// Taken before the checks, so a message gives the element's position in the array,
			// with skipped elements counted.
			const rapidjson::SizeType index = elementIndex++;
			if (!element.IsObject() || !element.HasMember("DisplayName") || !element["DisplayName"].IsString())
			{
				fmt::print("Canvas \"{}\": element {} has no string \"DisplayName\"; the element is skipped.\n", myName, index);
				continue;
			}
			const std::string displayName = UIJson::ReadString(element, "DisplayName");
			const Actor actor = CreateUIElementActor(aScene, displayName);
			actor.GetComponent<UIDisplayNameComponent>()->SetDisplayName(displayName);

			const auto components = element.FindMember("Components");
			if (components == element.MemberEnd() || !components->value.IsArray())
			{
				// An element without a Components array still keeps its actor and display name.
				continue;
			}
			rapidjson::SizeType recordIndex = 0;
			for (const JsonValue& record : components->value.GetArray())
			{
				const rapidjson::SizeType position = recordIndex++;
				if (!record.IsObject() || !record.HasMember("Type") || !record["Type"].IsString())
				{
					fmt::print("Canvas \"{}\": element \"{}\": component {} has no string \"Type\"; it is skipped.\n",
						myName, displayName, position);
					continue;
				}
				const std::string type = UIJson::ReadString(record, "Type");
				const std::string complaint = UIJson::FindMalformedMember(type, record);
				// A complaint skips the record before any component is added for it.
				if (!complaint.empty())
				{
					fmt::print("Canvas \"{}\": element \"{}\": component {} (\"{}\") {}; it is skipped.\n",
						myName, displayName, position, type, complaint);
					continue;
				}
				AddComponentFromRecord(actor, type, record);
			}
		}
	}
}
