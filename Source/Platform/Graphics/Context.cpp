/*
 * Records or runs D3D-style graphics commands through one front end. A deferred context appends
 * each command to a CommandList recording and keeps the objects it points to in that list, using
 * RecordedState to skip binds that change nothing. FinishCommandList then hands the list out and
 * starts an empty one. An immediate context runs each command at once through its GLExecutor, but
 * only on the thread that holds the GL context, and keeps referenced objects in myDirectReferences
 * until ClearState or ExecuteCommandList drops them. Write-discard maps stage data in a pending
 * buffer that Unmap turns into an Update command.
 */
#include "Platform/Graphics/Context.h"

#include "Platform/Graphics/Device.h"
#include "Platform/Graphics/GLExecutor.h"
#include "Platform/Graphics/Validation.h"

#include <epoxy/gl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace Gfx
{
	// A deferred context gets only a recording and an immediate one only an executor, so every
	// method must test myDeferred before touching either.
	Context::Context(std::shared_ptr<DeviceShared> aDevice, bool aDeferred)
		: Object(ObjectKind::Context, aDevice), myDeferred(aDeferred)
	{
		if (myDeferred)
			myRecording = std::make_shared<CommandList>(myDevice);
		else
			myExecutor = std::make_unique<GLExecutor>(*myDevice);
	}

	Context::~Context() = default;

	namespace
	{
		// Bound in place of a missing array: a reference to it costs no
		// reference-count traffic, where a conditional with nullptr would
		// copy the other side's shared pointer.
		template <class T>
		const std::shared_ptr<T>& None()
		{
			// A function-local static gives one empty pointer per type that lives for the whole
			// program, so returning a reference to it is valid.
			static const std::shared_ptr<T> none;
			return none;
		}
	}

	// Commands hold raw pointers, so the shared pointer kept here is what keeps each object alive
	// until the recording or the direct list is dropped. Only the last entry is compared: binding
	// A, A, B keeps [A, B], while A, B, A keeps [A, B, A].
	void Context::Keep(const std::shared_ptr<Object>& aObject)
	{
		if (!aObject)
			return;
		auto& references = myDeferred ? myRecording->myReferences : myDirectReferences;
		// Consecutive binds of the same object are common; keep it once.
		if (references.empty() || references.back() != aObject)
			references.push_back(aObject);
	}

	// A deferred context stores a copy of the command, while an immediate one runs it at once. Off
	// the GL thread, an immediate command is dropped with no effect.
	template <class T>
	void Context::Submit(const T& aCommand)
	{
		if (myDeferred)
			myRecording->myCommands.emplace_back(aCommand);
		else if (RequireGLThread())
		{
			// An empty view pool, since SetRenderTargets builds its own pool and calls Execute
			// itself instead of coming through here.
			static const std::vector<RenderTargetView*> noPool;
			myExecutor->Execute(Command(aCommand), noPool);
		}
	}

	// The exchange makes the warning print once per context, however many calls are refused.
	bool Context::RequireGLThread()
	{
		if (myDevice->IsGLThread())
			return true;
		// A GL call here would run without a context; refuse it instead.
		if (!myWarnedThread.exchange(true))
			fmt::print("Graphics: immediate context used on a thread that does not hold the GL context\n");
		return false;
	}

	// Resetting RecordedState matters: without it, the first binds after the clear would match
	// stale entries and be skipped. The immediate path drops its kept objects, because the
	// executor no longer binds them.
	void Context::ClearState()
	{
		if (myDeferred)
		{
			Submit(Cmd::ClearState{});
			myRecorded = RecordedState{};
		}
		else
		{
			myExecutor->ClearState();
			myDirectReferences.clear();
		}
	}

	// On a deferred context each setter below records nothing when the
	// recording already binds what it is asked to bind.

	void Context::SetInputLayout(const std::shared_ptr<InputLayout>& aLayout)
	{
		// Record returns false when the recording already binds this value, and updates it
		// otherwise.
		if (myDeferred && !myRecorded.layout.Record(aLayout.get()))
			return;
		Keep(aLayout);
		Submit(Cmd::SetInputLayout{aLayout.get()});
	}

	void Context::SetPrimitiveTopology(PrimitiveTopology aTopology)
	{
		if (myDeferred && !myRecorded.topology.Record(aTopology))
			return;
		Submit(Cmd::SetTopology{aTopology});
	}

	void Context::SetVertexBuffers(uint32_t aStartSlot, uint32_t aCount, const std::shared_ptr<Buffer>* aBuffers,
		const uint32_t* aStrides, const uint32_t* aOffsets)
	{
		// Entries that would fall past the last slot are dropped without notice, so a start slot
		// at or beyond VertexInputSlots binds nothing.
		for (uint32_t i = 0; i < aCount && aStartSlot + i < VertexInputSlots; ++i)
		{
			// A null array unbinds each slot in the range; null strides or offsets count as zero.
			const std::shared_ptr<Buffer>& buffer = aBuffers ? aBuffers[i] : None<Buffer>();
			const uint32_t slot = aStartSlot + i;
			const uint32_t stride = aStrides ? aStrides[i] : 0, offset = aOffsets ? aOffsets[i] : 0;
			if (myDeferred && !myRecorded.vertexBuffers[slot].Record({buffer.get(), stride, offset}))
				continue;
			Keep(buffer);
			Submit(Cmd::SetVertexBuffer{slot, buffer.get(), stride, offset});
		}
	}

	void Context::SetIndexBuffer(const std::shared_ptr<Buffer>& aBuffer, Format aFormat, uint32_t aOffset)
	{
		if (myDeferred && !myRecorded.indexBuffer.Record({aBuffer.get(), aFormat, aOffset}))
			return;
		Keep(aBuffer);
		Submit(Cmd::SetIndexBuffer{aBuffer.get(), aFormat, aOffset});
	}

	void Context::SetShader(ShaderStage aStage, const std::shared_ptr<Shader>& aShader)
	{
		// A shader of another stage binds nothing, as D3D refuses it.
		Shader* shader = aShader && aShader->GetStage() == aStage ? aShader.get() : nullptr;
		// The stage-checked pointer is what gets recorded, so a wrong-stage shader is filtered
		// exactly like an unbind.
		if (myDeferred && !myRecorded.shaders[size_t(aStage)].Record(shader))
			return;
		if (shader)
			Keep(aShader);
		Submit(Cmd::SetShader{aStage, shader});
	}

	void Context::SetShaderResources(ShaderStage aStage, uint32_t aStartSlot, uint32_t aCount,
		const std::shared_ptr<ShaderResourceView>* aViews)
	{
		// Shader resources are not checked against recorded state, so every call records each
		// slot, even when it is unchanged.
		for (uint32_t i = 0; i < aCount && aStartSlot + i < ShaderResourceSlots; ++i)
		{
			const std::shared_ptr<ShaderResourceView>& view = aViews ? aViews[i] : None<ShaderResourceView>();
			Keep(view);
			Submit(Cmd::SetShaderResource{aStage, aStartSlot + i, view.get()});
		}
	}

	void Context::SetSamplers(ShaderStage aStage, uint32_t aStartSlot, uint32_t aCount,
		const std::shared_ptr<SamplerState>* aSamplers)
	{
		for (uint32_t i = 0; i < aCount && aStartSlot + i < SamplerSlots; ++i)
		{
			// A null array unbinds each slot in the range.
			const std::shared_ptr<SamplerState>& sampler = aSamplers ? aSamplers[i] : None<SamplerState>();
			if (myDeferred && !myRecorded.samplers[size_t(aStage)][aStartSlot + i].Record(sampler.get()))
				continue;
			Keep(sampler);
			Submit(Cmd::SetSampler{aStage, aStartSlot + i, sampler.get()});
		}
	}

	void Context::SetConstantBuffers(ShaderStage aStage, uint32_t aStartSlot, uint32_t aCount,
		const std::shared_ptr<Buffer>* aBuffers)
	{
		for (uint32_t i = 0; i < aCount && aStartSlot + i < ConstantBufferSlots; ++i)
		{
			const std::shared_ptr<Buffer>& buffer = aBuffers ? aBuffers[i] : None<Buffer>();
			// Only constant buffers can be bound here; anything else binds nothing.
			Buffer* bound = buffer && (buffer->GetDesc().bindFlags & BindConstantBuffer) ? buffer.get() : nullptr;
			if (myDeferred && !myRecorded.constantBuffers[size_t(aStage)][aStartSlot + i].Record(bound))
				continue;
			if (bound)
				Keep(buffer);
			Submit(Cmd::SetConstantBuffer{aStage, aStartSlot + i, bound});
		}
	}

	void Context::SetRasterizerState(const std::shared_ptr<RasterizerState>& aState)
	{
		if (myDeferred && !myRecorded.rasterizer.Record(aState.get()))
			return;
		Keep(aState);
		Submit(Cmd::SetRasterizer{aState.get()});
	}

	void Context::SetViewports(uint32_t aCount, const Viewport* aViewports)
	{
		// One viewport is all the engine uses; the first one counts.
		const Viewport viewport = aCount > 0 && aViewports ? aViewports[0] : Viewport{0, 0, 0, 0, 0, 1};
		if (myDeferred)
		{
			// The viewport is compared as raw bytes, not as floats.
			std::array<unsigned char, sizeof(Viewport)> bytes;
			std::memcpy(bytes.data(), &viewport, sizeof(Viewport));
			if (!myRecorded.viewport.Record(bytes))
				return;
		}
		Submit(Cmd::SetViewport{viewport});
	}

	void Context::SetScissorRects(uint32_t aCount, const Rect* aRects)
	{
		// Only the first rectangle is used, and no rectangles gives an empty Rect. Scissors are
		// never filtered against recorded state.
		Submit(Cmd::SetScissor{aCount > 0 && aRects ? aRects[0] : Rect{}});
	}

	void Context::SetBlendState(const std::shared_ptr<BlendState>& aState, const float aFactor[4], uint32_t aSampleMask)
	{
		// A null factor means opaque white, {1, 1, 1, 1}, and that value is also what gets
		// recorded for filtering.
		Cmd::SetBlend command{aState.get(), {1, 1, 1, 1}, aSampleMask};
		if (aFactor)
			std::copy(aFactor, aFactor + 4, command.factor);
		if (myDeferred &&
			!myRecorded.blend.Record({aState.get(), {command.factor[0], command.factor[1], command.factor[2], command.factor[3]}, aSampleMask}))
			return;
		Keep(aState);
		Submit(command);
	}

	void Context::SetDepthStencilState(const std::shared_ptr<DepthStencilState>& aState, uint32_t aStencilRef)
	{
		if (myDeferred && !myRecorded.depthStencil.Record({aState.get(), aStencilRef}))
			return;
		Keep(aState);
		Submit(Cmd::SetDepthStencil{aState.get(), aStencilRef});
	}

	void Context::SetRenderTargets(uint32_t aCount, const std::shared_ptr<RenderTargetView>* aViews,
		const std::shared_ptr<DepthStencilView>& aDepth)
	{
		// The count is clamped before any view is read, so aViews needs only min(aCount,
		// RenderTargetSlots) entries. It must be non-null whenever that count is above zero.
		aCount = std::min<uint32_t>(aCount, RenderTargetSlots);
		Keep(aDepth);
		if (myDeferred)
		{
			// Views go into the recording's shared pool, and the command stores only a count and
			// the first index. With 5 views already pooled, binding 3 views stores first 5 and
			// fills entries 5 to 7.
			const uint32_t first = static_cast<uint32_t>(myRecording->myViewPool.size());
			for (uint32_t i = 0; i < aCount; ++i)
			{
				Keep(aViews[i]);
				myRecording->myViewPool.push_back(aViews[i].get());
			}
			Submit(Cmd::SetRenderTargets{aCount, first, aDepth.get()});
			return;
		}
		// The immediate path builds a pool starting at index 0 and runs it directly, because
		// Submit passes no pool.
		if (!RequireGLThread())
			return;
		std::vector<RenderTargetView*> pool;
		for (uint32_t i = 0; i < aCount; ++i)
		{
			Keep(aViews[i]);
			pool.push_back(aViews[i].get());
		}
		myExecutor->Execute(Command(Cmd::SetRenderTargets{aCount, 0, aDepth.get()}), pool);
	}

	void Context::ClearRenderTargetView(const std::shared_ptr<RenderTargetView>& aView, const float aColor[4])
	{
		if (!aView)
			return;
		Keep(aView);
		Cmd::ClearRenderTarget command{aView.get(), {0, 0, 0, 0}};
		// aColor must point to four floats; unlike aView, it is not checked for null.
		std::copy(aColor, aColor + 4, command.color);
		Submit(command);
	}

	void Context::ClearDepthStencilView(const std::shared_ptr<DepthStencilView>& aView, uint32_t aFlags, float aDepth,
		uint8_t aStencil)
	{
		if (!aView)
			return;
		Keep(aView);
		Submit(Cmd::ClearDepthStencil{aView.get(), aFlags, aDepth, aStencil, Rect{}, false});
	}

	void Context::ClearDepthStencilView(const std::shared_ptr<DepthStencilView>& aView, uint32_t aFlags, float aDepth,
		uint8_t aStencil, const Rect& aRect)
	{
		// An empty or inverted rectangle clears nothing; for example, left 10 and right 10 is
		// refused.
		if (!aView || aRect.right <= aRect.left || aRect.bottom <= aRect.top)
			return;
		Keep(aView);
		Submit(Cmd::ClearDepthStencil{aView.get(), aFlags, aDepth, aStencil, aRect, true});
	}

	// Works out the byte size and pitches first, then either stages a write-discard or exposes a
	// staging resource's CPU copy. Any other case returns false.
	bool Context::Map(const std::shared_ptr<Resource>& aResource, uint32_t aSubresource, MapType aType,
		MappedSubresource& aMapped)
	{
		if (!aResource)
			return false;
		Usage usage = Usage::Default;
		uint32_t size = 0, rowPitch = 0, rows = 0, depthPitch = 0;
		if (aResource->GetKind() == ObjectKind::Buffer)
		{
			const BufferDesc& desc = static_cast<Buffer&>(*aResource).GetDesc();
			if (aSubresource != 0)
				return false;
			usage = desc.usage;
			// A buffer has no rows or slices, so all three values equal its byte width.
			size = rowPitch = depthPitch = desc.byteWidth;
		}
		else if (aResource->GetKind() == ObjectKind::Texture)
		{
			const Texture& texture = static_cast<Texture&>(*aResource);
			if (aSubresource >= texture.GetSubresourceCount())
				return false;
			usage = texture.GetDesc().usage;
			// The subresource index modulo the mip count gives the mip level. With mipLevels 4,
			// subresource 6 is mip 2 of array slice 1.
			size = static_cast<uint32_t>(SubresourceBytes(texture.GetDesc(), aSubresource % texture.GetDesc().mipLevels, rowPitch, rows));
			// One depth slice of a volume; the whole surface of anything flatter.
			depthPitch = rowPitch * rows;
		}
		else
			return false;

		if (aType == MapType::WriteDiscard)
		{
			// Write-discard works only on dynamic resources. The caller writes into fresh memory:
			// the recording's arena on a deferred context, or an owned block on an immediate one.
			if (usage != Usage::Dynamic)
				return false;
			PendingMap pending;
			pending.resource = aResource.get();
			pending.subresource = aSubresource;
			pending.size = size;
			pending.rowPitch = rowPitch;
			if (myDeferred)
				pending.data = myRecording->myArena.Allocate(size);
			else
			{
				pending.owned = std::make_unique<uint8_t[]>(size);
				pending.data = pending.owned.get();
			}
			Keep(aResource);
			aMapped.data = pending.data;
			aMapped.rowPitch = rowPitch;
			aMapped.depthPitch = depthPitch;
			myPendingMaps.push_back(std::move(pending));
			return true;
		}
		// Reads and plain writes reach staging resources on the immediate context.
		if (myDeferred || usage != Usage::Staging)
			return false;
		if (aResource->GetKind() == ObjectKind::Buffer)
		{
			Buffer& buffer = static_cast<Buffer&>(*aResource);
			// Staging maps return the resource's own CPU copy, so writes land there directly and
			// Unmap has nothing to send.
			aMapped.data = buffer.myCpuData.data();
		}
		else
		{
			Texture& texture = static_cast<Texture&>(*aResource);
			aMapped.data = texture.myCpuData[aSubresource].data();
		}
		aMapped.rowPitch = rowPitch;
		aMapped.depthPitch = depthPitch;
		return true;
	}

	void Context::Unmap(const std::shared_ptr<Resource>& aResource, uint32_t aSubresource)
	{
		// Finds the first pending map of this resource and subresource; a second map of the same
		// pair stays pending.
		auto found = std::find_if(myPendingMaps.begin(), myPendingMaps.end(), [&](const PendingMap& aPending) {
			return aPending.resource == aResource.get() && aPending.subresource == aSubresource;
		});
		if (found == myPendingMaps.end())
			return; // staging maps need nothing at unmap
		// Submit must come before erase: on an immediate context the executor reads the owned
		// block, and erase frees it. Arena memory instead lives as long as the recording.
		Submit(Cmd::Update{found->resource, found->subresource, found->data, found->size, found->rowPitch});
		myPendingMaps.erase(found);
	}

	void Context::CopyResource(const std::shared_ptr<Resource>& aDest, const std::shared_ptr<Resource>& aSource)
	{
		// Copying an object onto itself, or between different kinds of object, is skipped.
		if (!aDest || !aSource || aDest == aSource || aDest->GetKind() != aSource->GetKind())
			return;
		Keep(aDest);
		Keep(aSource);
		Submit(Cmd::CopyResource{aDest.get(), aSource.get()});
	}

	void Context::CopySubresourceRegion(const std::shared_ptr<Resource>& aDest, uint32_t aDestSubresource, uint32_t aX,
		uint32_t aY, uint32_t aZ, const std::shared_ptr<Resource>& aSource, uint32_t aSourceSubresource, const Box* aBox)
	{
		// Unlike CopyResource, a copy within one resource is let through; a missing box copies the
		// whole source.
		if (!aDest || !aSource || aDest->GetKind() != aSource->GetKind())
			return;
		Keep(aDest);
		Keep(aSource);
		Submit(Cmd::CopyRegion{aDest.get(), aDestSubresource, aX, aY, aZ, aSource.get(), aSourceSubresource,
			aBox ? *aBox : Box{}, aBox != nullptr});
	}

	// A plain draw is one instance starting at instance 0.
	void Context::Draw(uint32_t aVertexCount, uint32_t aStartVertex) { Submit(Cmd::Draw{aVertexCount, aStartVertex, 1, 0}); }

	void Context::DrawInstanced(uint32_t aVertexCount, uint32_t aInstanceCount, uint32_t aStartVertex, uint32_t aStartInstance)
	{
		Submit(Cmd::Draw{aVertexCount, aStartVertex, aInstanceCount, aStartInstance});
	}

	void Context::DrawIndexed(uint32_t aIndexCount, uint32_t aStartIndex, int32_t aBaseVertex)
	{
		Submit(Cmd::DrawIndexed{aIndexCount, aStartIndex, aBaseVertex, 1, 0});
	}

	void Context::DrawIndexedInstanced(uint32_t aIndexCount, uint32_t aInstanceCount, uint32_t aStartIndex,
		int32_t aBaseVertex, uint32_t aStartInstance)
	{
		Submit(Cmd::DrawIndexed{aIndexCount, aStartIndex, aBaseVertex, aInstanceCount, aStartInstance});
	}

	namespace
	{
		// Copies the text into the arena with a terminating NUL, so a recorded pointer stays valid
		// for as long as the recording lives.
		const char* CopyText(Arena& aArena, std::string_view aText)
		{
			char* text = reinterpret_cast<char*>(aArena.Allocate(aText.size() + 1));
			std::memcpy(text, aText.data(), aText.size());
			text[aText.size()] = '\0';
			return text;
		}
	}

	void Context::BeginQuery(uint32_t aSlot) { Submit(Cmd::BeginQuery{aSlot}); }
	void Context::EndQuery(uint32_t aSlot) { Submit(Cmd::EndQuery{aSlot}); }
	void Context::SetPredication(uint32_t aSlot, bool aDrawWhenPassed) { Submit(Cmd::SetPredication{aSlot, true, aDrawWhenPassed}); }
	void Context::ClearPredication() { Submit(Cmd::SetPredication{0, false, false}); }

	void Context::BeginEvent(std::string_view aName)
	{
		if (myDeferred)
			Submit(Cmd::BeginEvent{CopyText(myRecording->myArena, aName)});
		else
		{
			// A temporary string is enough here, because the immediate command runs before Submit
			// returns.
			const std::string text(aName);
			Submit(Cmd::BeginEvent{text.c_str()});
		}
	}

	void Context::EndEvent() { Submit(Cmd::EndEvent{}); }

	void Context::SetMarker(std::string_view aPrefix, std::string_view aText)
	{
		if (!myDeferred)
		{
			SetMarker(std::string(aPrefix) + std::string(aText));
			return;
		}
		// Joins prefix and text straight into arena memory, with no intermediate string.
		char* text = reinterpret_cast<char*>(myRecording->myArena.Allocate(aPrefix.size() + aText.size() + 1));
		std::memcpy(text, aPrefix.data(), aPrefix.size());
		std::memcpy(text + aPrefix.size(), aText.data(), aText.size());
		text[aPrefix.size() + aText.size()] = '\0';
		Submit(Cmd::Marker{text});
	}

	// Returns true only on a deferred context whose recording already binds every part of the
	// given pipeline. An immediate context always answers false.
	bool Context::IsPipelineBound(const PipelineBinding& aBinding) const
	{
		if (!myDeferred)
			return false;
		// Mirrors SetShader's stage check, so a wrong-stage shader compares as unbound.
		auto stageShader = [](Shader* aShader, ShaderStage aStage) {
			return aShader != nullptr && aShader->GetStage() == aStage ? aShader : nullptr;
		};
		const RecordedState& r = myRecorded;
		// blendFactor must point to four floats.
		const float* factor = aBinding.blendFactor;
		return r.shaders[size_t(ShaderStage::Vertex)].Holds(stageShader(aBinding.vertexShader, ShaderStage::Vertex)) &&
			r.shaders[size_t(ShaderStage::Pixel)].Holds(stageShader(aBinding.pixelShader, ShaderStage::Pixel)) &&
			r.shaders[size_t(ShaderStage::Geometry)].Holds(stageShader(aBinding.geometryShader, ShaderStage::Geometry)) &&
			r.rasterizer.Holds(aBinding.rasterizer) &&
			r.blend.Holds({aBinding.blend, {factor[0], factor[1], factor[2], factor[3]}, aBinding.sampleMask}) &&
			r.depthStencil.Holds({aBinding.depthStencil, aBinding.stencilRef}) && r.layout.Holds(aBinding.layout) &&
			r.topology.Holds(aBinding.topology);
	}

	void Context::SetMarker(std::string_view aText)
	{
		if (myDeferred)
			Submit(Cmd::Marker{CopyText(myRecording->myArena, aText)});
		else
		{
			const std::string text(aText);
			Submit(Cmd::Marker{text.c_str()});
		}
	}

	bool Context::FinishCommandList(bool aRestoreDeferredContextState, std::shared_ptr<CommandList>& aList)
	{
		// Restoring state is not supported, and an immediate context has no recording, so both
		// cases return false and leave aList unchanged.
		if (!myDeferred || aRestoreDeferredContextState)
			return false;
		// Maps left open are dropped with the recording.
		myPendingMaps.clear();
		// Without this reset, the new recording would skip its first binds as redundant, even
		// though the list starts from nothing.
		myRecorded = RecordedState{};
		const size_t commands = myRecording->myCommands.size();
		const size_t references = myRecording->myReferences.size();
		// Moving out leaves myRecording empty, so a new recording must be made before any further
		// command.
		aList = std::move(myRecording);
		myRecording = std::make_shared<CommandList>(myDevice);
		// The next frame is usually much like this one.
		myRecording->myCommands.reserve(commands);
		myRecording->myReferences.reserve(references);
		return true;
	}

	void Context::ExecuteCommandList(const std::shared_ptr<CommandList>& aList, bool aRestoreContextState)
	{
		// A call off the GL thread returns without a warning, unlike RequireGLThread.
		if (myDeferred || !aList || !myDevice->IsGLThread())
			return;
		myExecutor->ExecuteList(*aList, aRestoreContextState);
		// When state is not restored, the list's binds replace the ones this context kept, so its
		// own references are dropped.
		if (!aRestoreContextState)
			myDirectReferences.clear();
	}

	void Context::Flush()
	{
		// Nothing happens on a deferred context or off the GL thread. Otherwise the executor
		// collects first, then GL is flushed.
		if (!myDeferred && myDevice->IsGLThread())
		{
			myExecutor->Collect();
			glFlush();
		}
	}

	// Always zero on an immediate context, which records nothing.
	size_t Context::GetRecordedCount() const { return myDeferred ? myRecording->myCommands.size() : 0; }

	// Null on a deferred context, which has no executor.
	GLExecutor* Context::GetExecutor() { return myExecutor.get(); }
}
