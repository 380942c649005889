// Device link benchmarks: CRC-16/MODBUS throughput and the cost of one exchange's frame work
// (build the request in place, parse the reply in place) for typical requests.
#include "unitProtocol_ModBus.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

std::vector<std::uint8_t> Bytes(std::size_t n)
{
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = std::uint8_t(i * 131 + 7);
    return v;
}

// The plain bit-by-bit CRC, for comparison with the table.
std::uint16_t CrcBitwise(const std::uint8_t* d, std::size_t n)
{
    std::uint16_t c = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= d[i];
        for (int k = 0; k < 8; ++k) c = (c & 1) ? std::uint16_t((c >> 1) ^ 0xA001) : std::uint16_t(c >> 1);
    }
    return c;
}

void BM_Crc16Table(benchmark::State& state)
{
    const auto data = Bytes(std::size_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(TProtocolModBus::CRC16(data.data(), data.size()));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc16Table)->Arg(8)->Arg(261)->Arg(65536);

void BM_Crc16Bitwise(benchmark::State& state)
{
    const auto data = Bytes(std::size_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(CrcBitwise(data.data(), data.size()));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc16Bitwise)->Arg(65536);

// A reply of `body` bytes after address and function, with its CRC.
std::vector<std::uint8_t> Reply(std::uint8_t fn, std::vector<std::uint8_t> body)
{
    std::vector<std::uint8_t> r{1, fn};
    r.insert(r.end(), body.begin(), body.end());
    const std::uint16_t crc = TProtocolModBus::CRC16(r.data(), r.size());
    r.push_back(std::uint8_t(crc));
    r.push_back(std::uint8_t(crc >> 8));
    return r;
}

void RunExchange(benchmark::State& state, TProtocolModBus& p, const std::function<void()>& prepare,
                 const std::vector<std::uint8_t>& reply)
{
    auto b = std::make_unique<TBuffers>();
    for (auto _ : state) {
        prepare();
        if (!p.BuildRequest(*b)) state.SkipWithError("build");
        std::memcpy(b->receiveData, reply.data(), reply.size());
        b->received = std::uint32_t(reply.size());
        if (!p.ParseReply(*b)) state.SkipWithError("parse");
    }
}

// The general information block: function 3, 22 registers.
void BM_ExchangeRead22(benchmark::State& state)
{
    auto p = std::make_unique<TProtocolModBus>();
    p->SetRegisterSize(256, 22);
    std::vector<std::uint8_t> body{44};
    for (int i = 0; i < 44; ++i) body.push_back(std::uint8_t(i));
    RunExchange(state, *p, [&] { p->PrepareRequest(3, 256); }, Reply(3, body));
}
BENCHMARK(BM_ExchangeRead22);

// A memory block read: function 61 with 4096 data bytes.
void BM_ExchangeBlock4096(benchmark::State& state)
{
    auto p = std::make_unique<TProtocolModBus>();
    std::vector<std::uint8_t> body{0, 0};
    for (int i = 0; i < 4096; ++i) body.push_back(std::uint8_t(i));
    RunExchange(state, *p, [&] { p->PrepareCommand(61, 10011, 2, 4096); }, Reply(61, body));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 4096);
}
BENCHMARK(BM_ExchangeBlock4096);

// The frame work without the buffer clearing that every build starts with (2 × 128 KiB).
void BM_BuffersClear(benchmark::State& state)
{
    auto b = std::make_unique<TBuffers>();
    for (auto _ : state) {
        b->Clear();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuffersClear);

}  // namespace
