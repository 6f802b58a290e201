# fish completion for zorvit. Load it with `source zorvit.fish`, or install it
# as share/fish/vendor_completions.d/zorvit.fish.

function __zorvit_complete
    # zorvit answers for the whole words before the cursor; the word being
    # typed is matched by fish, since zorvit would take a part of a word for
    # a whole one. Each line of the answer is one candidate. When zorvit fails
    # (say, cf's config is broken) there is nothing to offer.
    set -l words (commandline -opc)
    set -l program (string replace -r "^~" -- $HOME $words[1])
    set -l answer ($program $words[2..-1] --generate-bash-completion 2>/dev/null)
    or return
    if test (count $answer) -eq 0
        # Nothing offered (the file of --ca-cert, or no completion at all): files.
        __fish_complete_path (commandline -ct)
        return
    end
    for line in $answer
        switch $line
            case 'Enter: *' '[*]'
                # A hint says what to type: shown as the description of an
                # empty candidate. zorvit pairs "Enter: ..." with "_", so the
                # two stand side by side and fish inserts neither.
                printf '\t%s\n' $line
            case '*'
                printf '%s\n' $line
        end
    end
end

complete -c zorvit -f -a '(__zorvit_complete)'
