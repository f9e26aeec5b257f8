define help
make [KERNEL=file | STREAM=file]   build loader.elf and loader.bin; with neither, pack the demo kernel
    KERNEL=file                    a flat kernel binary, which the build compresses
    STREAM=file                    a ready .lzma stream whose header states the kernel's size
make run   [KERNEL= | STREAM=]     build, then boot loader.elf on the simulated board
make bench [KERNEL= | STREAM=]     count the instructions of a boot; with neither, that of the tests' Linux
make test                          check the format and run every test; the first run builds Linux
make quick-test                    the same without the tests that need Linux
make format                        format the sources
make clean                         remove all that was built

O=folder                           where the output goes (build)
CROSS_COMPILE=prefix               the MIPS toolchain (mips-linux-gnu-)
V=1                                show the commands

run, bench and the tests install the Debian packages that they lack. The other targets install nothing.
endef

O ?= build
export CROSS_COMPILE ?= mips-linux-gnu-
export CXX

MAKEFLAGS += --no-builtin-rules
.PHONY: all run bench test quick-test format check-format clean help packages FORCE
all:

ifneq ($(filter clean,$(MAKECMDGOALS)),)
.NOTPARALLEL:
endif

# Paths may hold spaces. Escaped, they are one word to make and to the shell alike; $@ and $< lose the escape and are
# quoted instead, and $^ cannot be used at all.
space := $() $()
out   := $(subst $(space),\ ,$(or $(O),build))
work  := $(out)/loader.work

unsafe := ' " ` \ $$ & | ; : = % \# * ? [ < > ( )
ifneq ($(strip $(foreach ch,$(unsafe),$(findstring $(ch),$(value O))) $(filter -% ~%,$(firstword $(value O)))),)
$(error O=$(value O) means something else to make or to the shell; name the folder with letters, digits, spaces and ._-/)
endif

# No rule writes its target in place, for a killed build would leave half a file that looks up to date. It writes
# $(draft), which $(publish) then renames. $(call publish,FILES) does so for several files, in their order.
draft   = "$@".new
publish = for file in $(or $(1),"$@"); do mv -f "$$file".new "$$file" || exit; done

# $(call step,NAME,COMMAND[,FILES]) makes the target's folder, prints one short line, runs the command and publishes.
Q    := $(if $(filter 1,$(V)),,@)
step  = $(Q)mkdir -p "$$(dirname "$@")" $(if $(Q),&& printf '  %-7s %s\n' $(1) "$@") && $(2) && $(call publish,$(3))

# $(call remember,COMMAND) keeps the command's output in the target, and touches it only when that has changed.
remember = @mkdir -p "$$(dirname "$@")" && now=$$($(1)) && { [ "$$now" = "$$(cat "$@" 2>/dev/null)" ] || \
           { printf '%s\n' "$$now" >$(draft) && $(call publish); }; }

folders := boot boot/pack console decompress sim tests tests/board tests/host tests/malta/console

# $(call objects,KIND,SOURCES)
objects = $(foreach source,$(2),$(work)/$(1)/$(basename $(source)).o)

# $(call compile,NAME,KIND,COMPILER) makes an object and the list of its headers. The list is published first, so no
# object is ever without it, and it has "$(work)" as it stands, so it holds however O= is spelt.
compile = $(call step,$(1),$(3) -MMD -MP -MT '$$(work)/$(2)/$*.o' -MF "$@".d.new -c -o $(draft) $<,"$@".d "$@")

common_flags := -std=c++20 -g -I. -Wall -Wextra -Wshadow -Werror

# ---- Packages --------------------------------------------------------------------------------------------------------

wanted = $(filter $(1),$(MAKECMDGOALS))
uses  := $(if $(call wanted,run bench test quick-test),board) $(if $(call wanted,test quick-test),tests) \
         $(if $(call wanted,test),linux qemu) $(if $(call wanted,bench),$(if $(KERNEL)$(STREAM),,linux))

packages:
	@./packages.sh $(if $(strip $(uses)),install,check) build $(uses)

# Whatever is compiled depends on this file, so it waits for the packages and follows a change of tools.
tools := $(work)/tools
$(tools): packages
	$(call remember,echo '$(CXX) $(CROSS_COMPILE) $(OVERLAY)')

# Whatever is linked depends on this one, so that a source file which is deleted leaves the programs too.
source_list := $(work)/sources
$(source_list): FORCE
	$(call remember,echo $(sort $(wildcard $(folders:=/*.S) $(folders:=/*.cpp))))

# ---- The loader's code -----------------------------------------------------------------------------------------------

# OVERLAY=folder puts that folder's headers before the tree's own. The test on QEMU moves the UART this way.
target_flags := $(if $(OVERLAY),-iquote "$(OVERLAY)") $(common_flags) -ffile-prefix-map="$$PWD"=.

# Release 1, absolute addresses, and calls through registers.
target_flags += -EB -mabi=32 -march=mips32 -msoft-float -mno-abicalls -fno-pic -G0 -mlong-calls

# Nothing behind the code but its strings: no library to call, no tables, no unwinding data.
target_flags += -ffreestanding -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-stack-protector \
                -fno-tree-loop-distribute-patterns -fno-jump-tables -fno-tree-switch-conversion -fno-merge-constants \
                -ffunction-sections

# Small everywhere but in the decoder, which needs every register: constants that the compiler lifts out of a loop
# would push the decoder's state onto the stack, and gp, which no other code here uses, can hold some of it.
optimise := -Os -fno-move-loop-invariants
$(work)/target/decompress/decode.o: optimise += -O2 -fcall-saved-gp

$(work)/target/%.o: %.cpp Makefile $(tools)
	$(call compile,CXX,target,$(CROSS_COMPILE)g++ $(target_flags) $(optimise))

$(work)/target/%.o: %.S Makefile $(tools)
	$(call compile,AS,target,$(CROSS_COMPILE)g++ $(target_flags) -DSTREAM_FILE=\"$(stream)\")

$(work)/target/%.ld: %.ld boot/layout.h Makefile $(tools)
	$(call step,CPP,$(CROSS_COMPILE)g++ -E -P -undef -x assembler-with-cpp -I. -o $(draft) $<)

link := $(CROSS_COMPILE)ld -EB --gc-sections --fatal-warnings --no-warn-rwx-segments

console_sources := $(sort $(wildcard console/*.cpp))
decoder_sources := $(sort $(wildcard decompress/*.cpp))
loader_objects  := $(call objects,target,$(sort $(wildcard boot/*.S boot/*.cpp)) $(console_sources) $(decoder_sources))
demo_objects    := $(call objects,target,sim/demo_kernel.cpp $(console_sources))

# ---- Programs for the host -------------------------------------------------------------------------------------------

sanitize := -fsanitize=address,undefined -fno-sanitize-recover=all

$(work)/host/%.o: %.cpp Makefile $(tools)
	$(call compile,HOSTCXX,host,$(CXX) $(common_flags) -O2)

$(work)/sanitized/%.o: %.cpp Makefile $(tools)
	$(call compile,HOSTCXX,sanitized,$(CXX) $(common_flags) -O1 $(sanitize))

# $(call program,NAME,KIND,SOURCES,LIBRARIES)
define program
host_objects += $(call objects,$(2),$(3))
$(work)/bin/$(1): $(call objects,$(2),$(3)) $(source_list)
	$$(call step,HOSTLD,$$(CXX) -o $$(draft) $$(call objects,$(2),$(3)) -llzma $(4))
endef

shared_sources := boot/pack/file.cpp boot/pack/stream.cpp
board_sources  := sim/board.cpp sim/firmware.cpp $(shared_sources)
test_helpers   := $(wildcard tests/*.cpp)
gtest          := -lgtest_main -lgtest -pthread

$(eval $(call program,pack,host,$(wildcard boot/pack/*.cpp)))
$(eval $(call program,run,host,sim/run.cpp $(board_sources),-lunicorn))
$(eval $(call program,bench,host,sim/bench.cpp $(board_sources),-lunicorn))
$(eval $(call program,board_tests,host,$(wildcard tests/board/*.cpp) $(test_helpers) $(board_sources), \
    -lunicorn $(gtest)))
$(eval $(call program,host_tests,sanitized,$(wildcard tests/host/*.cpp) $(test_helpers) $(shared_sources) \
    $(decoder_sources) $(filter-out console/hardware.cpp,$(console_sources)),$$(sanitize) $(gtest)))

pack := $(work)/bin/pack

# ---- The kernels that we make ourselves ------------------------------------------------------------------------------

demo_kernel := $(work)/demo_kernel.bin
linux       := $(work)/linux/linux.bin

$(work)/demo_kernel.elf: $(work)/target/sim/demo_kernel.ld $(demo_objects) $(source_list)
	$(call step,LD,$(link) -T "$<" -o $(draft) $(demo_objects))

$(demo_kernel): $(work)/demo_kernel.elf
	$(call step,OBJCOPY,$(CROSS_COMPILE)objcopy -O binary "$<" $(draft))

# Linux takes minutes, so of all that layout.h holds, only a new load address rebuilds it.
$(work)/linux/load_address: FORCE
	$(call remember,sed -n 's/^CONSTANT kernel_load_address = \(0x[0-9A-Fa-f]*\);.*/\1/p' boot/layout.h)

$(linux): $(work)/linux/load_address $(wildcard tests/linux/*) | packages
	$(call step,LINUX,tests/linux/build.sh $(draft) "$$(cat "$<")")

# ---- From the kernel to loader.elf -----------------------------------------------------------------------------------

$(foreach name,KERNEL STREAM,$(if $(filter command,$(origin $(name))),$(if $(value $(name)),, \
    $(error $(name)= is given but empty; name a file, or leave the setting out))))

ifneq ($(and $(value KERNEL),$(value STREAM)),)
$(error KERNEL=$(value KERNEL) and STREAM=$(value STREAM) are both given, but a loader carries one kernel; leave one out)
endif

# The user's file is never a prerequisite. It is known by its contents, so its age does not matter, and it reaches the
# shell in the environment, so no character in its name does.
own_kernel := $(if $(value KERNEL)$(value STREAM),,$(if $(call wanted,bench),$(linux),$(demo_kernel)))
input_kind := $(if $(value STREAM),stream,kernel)
input      := $(or $(own_kernel),"$$given_file")
export given_file := $(value KERNEL)$(value STREAM)
unexport KERNEL STREAM

stream := $(work)/stream.lzma

$(work)/input: $(own_kernel) FORCE
	$(call remember,echo $(input_kind); if [ -f $(input) ] && [ -r $(input) ]; then sha256sum <$(input); else date +%s%N; fi)

$(stream): $(work)/input $(pack)
	$(call step,PACK,$(pack) $(input_kind) $(input) $(draft))

$(work)/target/boot/stream.o: $(stream)

linked := $(work)/linked.elf $(work)/linked.map
$(linked) &: $(work)/target/boot/loader.ld $(loader_objects) $(source_list)
	$(call step,LD,$(link) -T "$<" -Map $(work)/linked.map.new -o $(work)/linked.elf.new $(loader_objects),$(linked))

$(work)/image.bin: $(linked)
	$(call step,OBJCOPY,$(CROSS_COMPILE)objcopy -O binary "$<" $(draft))

$(out)/loader.elf: $(work)/image.bin $(pack)
	$(call step,PACK,$(pack) executable $(input) $(stream) "$<" $(draft))

# The packer has the last word on an image, so its companions are replaced only after loader.elf has been.
companions := $(out)/loader.bin $(out)/loader.debug.elf $(out)/loader.map
$(out)/loader.bin: original := image.bin
$(out)/loader.debug.elf: original := linked.elf
$(out)/loader.map: original := linked.map
$(companions): $(out)/loader.elf
	$(call step,COPY,cp $(work)/$(original) $(draft))

all: $(out)/loader.elf $(companions)
	$(Q)$(pack) report $(input) $(stream) $(out)/loader.bin "$<"

# ---- Running and testing ---------------------------------------------------------------------------------------------

run: all $(work)/bin/run
	$(Q)$(work)/bin/run $(out)/loader.elf

bench: all $(work)/bin/bench
	$(Q)$(work)/bin/bench $(out)/loader.elf $(stream)

test_programs := $(work)/bin/host_tests $(work)/bin/board_tests

test: $(linux)
quick-test: test_filter := --gtest_filter='-real_linux.*'
test quick-test: check-format $(test_programs)
	$(Q)TEST_LINUX=$(linux) tests/run.sh $(work) $(test_filter)

formatted := $(wildcard $(folders:=/*.cpp) $(folders:=/*.h))

check-format: packages
	$(Q)clang-format-14 --dry-run --Werror $(formatted)

format:
	$(Q)clang-format-14 -i $(formatted)

# The output folder may be one of the user's own, so only our files go, and the folder only if that empties it.
# A killed build may have left a draft there, or the packer's own draft of one.
clean:
	$(Q)rm -rf $(work)
	$(Q)for file in $(out)/loader.elf $(companions); do rm -f "$$file" "$$file".new "$$file".new.new; done
	$(Q)rmdir $(out) 2>/dev/null || true

help:
	@: $(info $(help))

-include $(patsubst %.o,%.o.d,$(loader_objects) $(demo_objects) $(host_objects))
