#include <Korvel/animation/StateMachineAsset.h>

#include <Korvel/assets/AssetNames.h>
#include <Korvel/assets/LoadFault.h>
#include <Korvel/core/JsonDocument.h>

namespace Korvel
{
	bool StateMachineAsset::Load(const std::filesystem::path& aPath)
	{
		if (!EndsWith(myName, "_StateMachine"))
		{
			return false;
		}
		JsonDocument document;
		if (!document.LoadFromFile(aPath.string()))
		{
			NoteLoadFault(document.DescribeLoadFailure());
			return false;
		}
		auto data = std::make_shared<StateMachineData>();
		if (!data->Load(document.GetRoot(), myName))
		{
			return false;
		}
		std::lock_guard lock(myMutex);
		myData = std::move(data);
		return true;
	}

	std::shared_ptr<const StateMachineData> StateMachineAsset::GetData() const
	{
		std::lock_guard lock(myMutex);
		return myData;
	}
}
