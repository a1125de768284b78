#pragma once
// Everything an overlay frame's picture is made from, as bytes: two frames
// with equal keys draw the same pixels, so the second can show the first's
// back buffer as it is.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace Korvel
{
	class OverlayFrameKey
	{
	public:
		void Clear()
		{
			myBytes.clear();
			myHeld.clear();
		}

		void AddBytes(const void* aData, size_t aSize)
		{
			const auto* bytes = static_cast<const uint8_t*>(aData);
			myBytes.insert(myBytes.end(), bytes, bytes + aSize);
		}

		template <class T>
		void Add(const T& aValue)
		{
			static_assert(std::is_trivially_copyable_v<T>);
			AddBytes(&aValue, sizeof(T));
		}

		// An object the key names by its address is kept alive with the key,
		// so no other object can take that address while the key is compared.
		void Hold(std::shared_ptr<const void> aObject)
		{
			Add(aObject.get());
			myHeld.push_back(std::move(aObject));
		}

		bool operator==(const OverlayFrameKey& aOther) const { return myBytes == aOther.myBytes; }

	private:
		std::vector<uint8_t> myBytes;
		std::vector<std::shared_ptr<const void>> myHeld;
	};
}
