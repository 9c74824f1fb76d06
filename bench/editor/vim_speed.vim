" The vim peer of editor_speed, sourced with --cmd before the list is
" opened; bench/editor_bench.py runs it in a terminal of the editor's size.
" Each command is timed inside vim with reltime(), ended by a redraw, so the
" time covers the command and putting its result on the screen, as the
" editor's figures do, without a terminal's or a poller's latency. Prints
" the same lines as the editor's programs into g:bench_out, then quits.
"
"   g:bench_repeat   how many times each key and jump is repeated
"   g:bench_out      where the results go

function! s:Time(command)
  let start = reltime()
  execute a:command
  redraw
  return reltimefloat(reltime(start))
endfunction

function! s:Median(values)
  let sorted = sort(copy(a:values), {a, b -> a < b ? -1 : a > b ? 1 : 0})
  return sorted[len(sorted) / 2]
endfunction

function! s:PeakMB()
  for line in readfile('/proc/' . getpid() . '/status')
    if line =~# '^VmHWM:'
      return str2float(matchstr(line, '\d\+')) * 1024.0 / 1000000.0
    endif
  endfor
  return 0.0
endfunction

function! s:Figure(out, name, seconds)
  call add(a:out, "figure\t" . a:name . "\t" . printf('%.6f', a:seconds))
endfunction

function! s:Run(timer)
  let out = []
  call add(out, "value\tmemory.peak_mb\t" . printf('%.3f', s:PeakMB()))
  call add(out, "check\tsyntax\t" . (get(b:, 'current_syntax', '') ==# 'xml' ? 'ok' : 'no XML highlighting'))

  call s:Figure(out, 'jump.ctrl-end.first', s:Time('normal! G'))
  let home = []
  let end = []
  for i in range(g:bench_repeat)
    call add(home, s:Time('normal! gg'))
    call add(end, s:Time('normal! G'))
  endfor
  call s:Figure(out, 'jump.ctrl-home.again', s:Median(home))
  call s:Figure(out, 'jump.ctrl-end.again', s:Median(end))

  " The editor's places, in vim's numbering: the editor counts the empty
  " line after the last line break as a line, vim does not.
  let lines = line('$') + 1
  let places = [['top', 5], ['middle', lines / 2 + 1], ['end', lines - 3]]
  " One line: sourced before any vimrc, vim takes no continuation lines.
  let keys = [['letter', "normal! ix\<Esc>", 1], ['backspace', "normal! i\<BS>\<Esc>", 1], ['enter', "normal! i\<CR>\<Esc>", 1], ['down', 'normal! j', 0]]
  for [place, lnum] in places
    for [key, command, edits] in keys
      let times = []
      for i in range(g:bench_repeat)
        call cursor(lnum, 1)
        normal! ^
        redraw
        call add(times, s:Time(command))
        if edits
          silent undo
          redraw
        endif
      endfor
      call s:Figure(out, 'key.' . key . '.' . place, s:Median(times))
    endfor
  endfor
  call writefile(out, g:bench_out)
  qall!
endfunction

" After the first screen: a timer runs once vim waits for input.
autocmd VimEnter * call timer_start(0, function('s:Run'))
