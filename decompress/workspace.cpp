/*
 * Places the cells at stack_top and derives the masks and shift that choose among them; the header
 * must have been read first.
 */
#include "decompress/workspace.h"

#include "boot/layout.h"

lzma_workspace lzma_workspace_init() {
    lzma_properties.workspace = stack_top;

    const lzma_workspace workspace = {
        .cells = lzma_properties.workspace,
        .pos_state_mask = (1u << lzma_properties.pb) - 1,
        .literal_pos_mask = (1u << lzma_properties.lp) - 1,
        .literal_shift = literal_bits - lzma_properties.lc,
    };

    // With lc 3 and lp 0: 1846 + (768 << 3) = 7990.
    const uint32_t count = workspace_cell_count(lzma_properties);
    for (uint32_t i = 0; i < count; ++i)
        workspace.cells[i] = probability_one / 2;
    return workspace;
}
