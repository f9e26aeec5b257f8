// The compressed kernel, byte for byte. The Makefile names the file.

        .section .stream, "a"
        .incbin STREAM_FILE
